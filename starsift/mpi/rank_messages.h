// The messages between rank 0 and the other ranks of one STARSIFT run over MPI,
// as bytes: a batch to search (a part of the box as a scan box of its own, the
// engine's method and kernel, the identifiers of the stars) and the results of one batch (status and position of each
// star, in the batch's order). Every rank runs the same program, so the fields go
// as the fixed-width values they are, in the host's byte order. Decoding checks
// the length against the count it carries, so a short or long message is refused
// whatever it holds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "starsift/fast/batch_search.h"

namespace starsift {

struct StarBatch {
    ScanBox box;
    starsift::SearchMethod method = starsift::SearchMethod::Automatic;
    bool portable_kernel = false;
    std::vector<double> star_ids;
};

std::vector<uint8_t> EncodeBatch(const StarBatch& batch);
bool DecodeBatch(const std::vector<uint8_t>& bytes, StarBatch& batch, std::string& reason);

std::vector<uint8_t> EncodeResults(const std::vector<starsift::SearchResult>& results);
// `expected`: the number of stars of the batch these results answer.
bool DecodeResults(const std::vector<uint8_t>& bytes, size_t expected, std::vector<starsift::SearchResult>& results,
                   std::string& reason);

}  // namespace starsift
