/*
 * Packs batches and results into flat byte vectors and unpacks them again. Put appends a value and
 * Get reads one at a moving offset, so an encoder and its decoder must keep the same fields in the
 * same order and width. The decoders check lengths before the reads that depend on them and
 * replace the caller's output only on success.
 */
#include "starsift/mpi/rank_messages.h"

#include <cstring>

namespace starsift {

namespace {

// 36 bytes, so a batch of 2 stars takes 36 + 2 * 8 = 52.
constexpr size_t BATCH_HEADER = 3 * 8 + 3 * 2 + 2 + 4;  // origins, ranges, method and kernel, count
constexpr size_t RESULT_BYTES = 4 * 4;

template <typename T>
void Put(std::vector<uint8_t>& out, T value) {
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

// Checks no bounds: the caller must have made sure that sizeof(T) bytes remain at the offset. The
// copy is needed because values may lie unaligned, as the identifiers do from byte 36.
template <typename T>
T Get(const std::vector<uint8_t>& in, size_t& at) {
    T value;
    std::memcpy(&value, in.data() + at, sizeof(T));
    at += sizeof(T);
    return value;
}

}  // namespace

std::vector<uint8_t> EncodeBatch(const StarBatch& batch) {
    std::vector<uint8_t> out;
    out.reserve(BATCH_HEADER + 8 * batch.star_ids.size());
    // Put takes the width from the field's type while DecodeBatch spells it out, so a changed type
    // must change in both.
    Put(out, batch.box.x_origin);
    Put(out, batch.box.y_origin);
    Put(out, batch.box.z_origin);
    Put(out, batch.box.x_range);
    Put(out, batch.box.y_range);
    Put(out, batch.box.z_range);
    Put(out, uint8_t(batch.method));
    Put(out, uint8_t(batch.portable_kernel ? 1 : 0));
    Put(out, uint32_t(batch.star_ids.size()));
    for (const double id : batch.star_ids) Put(out, id);
    return out;
}

bool DecodeBatch(const std::vector<uint8_t>& bytes, StarBatch& batch, std::string& reason) {
    if (bytes.size() < BATCH_HEADER) {
        reason = "a batch of " + std::to_string(bytes.size()) + " bytes is shorter than its header";
        return false;
    }
    size_t at = 0;
    StarBatch b;
    b.box.x_origin = Get<double>(bytes, at);
    b.box.y_origin = Get<double>(bytes, at);
    b.box.z_origin = Get<double>(bytes, at);
    b.box.x_range = Get<int16_t>(bytes, at);
    b.box.y_range = Get<int16_t>(bytes, at);
    b.box.z_range = Get<int16_t>(bytes, at);
    const uint8_t method = Get<uint8_t>(bytes, at);
    const uint8_t portable = Get<uint8_t>(bytes, at);
    const uint32_t count = Get<uint32_t>(bytes, at);
    if (method > uint8_t(SearchMethod::Pruned) || portable > 1) {
        reason = "a batch names no known method or kernel";
        return false;
    }
    // Runs before the resize, so a count that does not fit the bytes allocates nothing. With 53
    // bytes, 17 / 8 gives the 2 stars claimed, but the remainder 1 refuses the message.
    if ((bytes.size() - BATCH_HEADER) / 8 != count || (bytes.size() - BATCH_HEADER) % 8 != 0) {
        reason = "a batch of " + std::to_string(count) + " stars has " + std::to_string(bytes.size()) + " bytes";
        return false;
    }
    b.method = SearchMethod(method);
    b.portable_kernel = portable == 1;
    b.star_ids.resize(count);
    for (double& id : b.star_ids) id = Get<double>(bytes, at);
    batch = std::move(b);
    return true;
}

std::vector<uint8_t> EncodeResults(const std::vector<SearchResult>& results) {
    std::vector<uint8_t> out;
    out.reserve(RESULT_BYTES * results.size());
    for (const SearchResult& r : results) {
        Put(out, r.search_status);
        Put(out, r.pos_x);
        Put(out, r.pos_y);
        Put(out, r.pos_z);
    }
    return out;
}

bool DecodeResults(const std::vector<uint8_t>& bytes, size_t expected, std::vector<SearchResult>& results,
                   std::string& reason) {
    if (bytes.size() != RESULT_BYTES * expected) {
        reason =
            "the results of " + std::to_string(expected) + " stars came as " + std::to_string(bytes.size()) + " bytes";
        return false;
    }
    std::vector<SearchResult> r(expected);
    size_t at = 0;
    for (SearchResult& one : r) {
        one.search_status = Get<int32_t>(bytes, at);
        one.pos_x = Get<int32_t>(bytes, at);
        one.pos_y = Get<int32_t>(bytes, at);
        one.pos_z = Get<int32_t>(bytes, at);
        // SlabSearch takes any status but 0 for no match, so an unknown one is refused here and
        // cannot pass as that.
        if (one.search_status != 0 && one.search_status != -1) {
            reason = "a result has the status " + std::to_string(one.search_status);
            return false;
        }
    }
    results = std::move(r);
    return true;
}

}  // namespace starsift
