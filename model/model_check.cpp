/*
 * Compares a model file's length with the length its own count field calls for, and words any
 * mismatch. CheckModelBytes gathers the facts from the bytes; ModelDeparture turns those facts
 * alone into one message, or an empty string when count and length agree, so it needs no access to
 * the bytes. For a file that is too short it walks the block table to say where the data stops.
 */
#include "model/model_check.h"

#include <cstring>
#include <vector>

#include "model/model.h"
#include "model/model_codec.h"

namespace model {

namespace {

constexpr int64_t COUNT_BYTES = 2;
// One corner-count byte, three coordinate blocks of 16 bytes (four 4-byte slots each) and one
// colour byte: 1 + 48 + 1.
constexpr int64_t BYTES_PER_POLYGON = 50;

std::string Plural(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The blocks of a file of count polygons, in file order.
struct Block {
    const char* name;
    int64_t start;
    int64_t size;
    int64_t itemSize;  // 4 for the coordinate blocks (slots), 1 for the byte blocks (polygons)
};

std::vector<Block> BlocksFor(int64_t count) {
    const ModelLayout at = LayoutFor(size_t(count));
    return {
        {"vertexCount", int64_t(at.vertexCountAt), count, 1}, {"coordX", int64_t(at.coordXAt), 16 * count, 4},
        {"coordY", int64_t(at.coordYAt), 16 * count, 4},      {"coordZ", int64_t(at.coordZAt), 16 * count, 4},
        {"colour", int64_t(at.colourAt), count, 1},
    };
}

// Where a file too short for its count ends, and which blocks lack their rest.
std::string ShortEnd(int64_t count, int64_t length) {
    const std::vector<Block> blocks = BlocksFor(count);
    for (size_t b = 0; b < blocks.size(); ++b) {
        const Block& block = blocks[b];
        if (length >= block.start + block.size) continue;
        // Rounds down, so a slot cut partway is the one named: with coordX starting at byte 3, a
        // length of 10 gives (10 - 3) / 4, slot 1.
        const int64_t item = (length - block.start) / block.itemSize;
        std::string text = "the file ends in the " + std::string(block.name) + " block at " +
                           (block.itemSize == 4 ? "slot " : "polygon ") + std::to_string(item);
        text += ": the rest of " + std::string(block.name);
        for (size_t later = b + 1; later < blocks.size(); ++later) {
            text += later + 1 == blocks.size() ? " and " : ", ";
            text += blocks[later].name;
        }
        return text + (b + 1 < blocks.size() ? " are missing" : " is missing");
    }
    return std::string();
}

}  // namespace

ModelFileCheck CheckModelBytes(const uint8_t* bytes, size_t size, int64_t fileLength) {
    ModelFileCheck facts;
    facts.fileLength = fileLength;
    // The buffer size guards the two-byte copy below; fileLength is a separate figure from the
    // caller and may differ from it.
    facts.countPresent = size >= size_t(COUNT_BYTES) && fileLength >= COUNT_BYTES;
    if (facts.countPresent) {
        int16_t count = 0;
        std::memcpy(&count, bytes, 2);
        facts.announcedCount = count;
    }
    return facts;
}

std::string ModelDeparture(const ModelFileCheck& facts) {
    if (!facts.countPresent) {
        return "short: " + Plural(facts.fileLength, "byte", "bytes") + ", not even the 2-byte count";
    }
    const int64_t count = facts.announcedCount;
    // Must come before any layout is worked out: a negative count cast to size_t in BlocksFor
    // would become huge.
    if (count < 0 || count > MAX_POLYGONS) {
        return "count out of range: the count field holds " + std::to_string(count) + ", the format allows 0 to " +
               std::to_string(MAX_POLYGONS) + "; the file has " + Plural(facts.fileLength, "byte", "bytes");
    }
    // A count of 3 needs 2 + 150 = 152 bytes, so 151 is short and 153 is long by one.
    const int64_t needed = COUNT_BYTES + BYTES_PER_POLYGON * count;
    if (facts.fileLength < needed) {
        return "short: " + Plural(facts.fileLength, "byte", "bytes") + " where a count of " + std::to_string(count) +
               " needs " + std::to_string(needed) + "; " + ShortEnd(count, facts.fileLength);
    }
    if (facts.fileLength > needed) {
        return "long: " + Plural(facts.fileLength - needed, "byte", "bytes") + " after the " + std::to_string(needed) +
               " that a count of " + std::to_string(count) + " needs; the editor ignores them";
    }
    return std::string();
}

}  // namespace model
