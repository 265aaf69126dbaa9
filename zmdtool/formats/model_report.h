// The facts of a model file as text: what the editor's loader put into storage
// (polygons, corner counts, bounding box, colours by ramp and shade, corners that
// share a position) and every way the file departs from the format, in the words
// of the model's own checks (model/model_check.h). Reads the storage, changes
// nothing.
#pragma once
#include <cstdint>
#include <string>

#include "model/model_check.h"

namespace zmdtool {

struct ModelFileFacts {
    std::string path;
    model::ModelFileCheck check;  // the file's length and count field (model::CheckModelBytes)
};

// The report for the model that storage holds after loading the file of facts.
std::string DescribeModel(const ModelFileFacts& facts);

// The way the file departs from the format, model::ModelDeparture's line with its
// line break; empty for none.
std::string DescribeDepartures(const ModelFileFacts& facts);

// Text of a float that reads back to the same value, as short as that allows.
std::string FormatFloat(float value);

// A count and its noun: "1 face", "2 faces".
std::string Plural(int64_t n, const char* one, const char* many);

}  // namespace zmdtool
