// What a model file's bytes depart in from the file layout (model_codec.h), told
// before the model is loaded: the same checks and words wherever a program reads
// model files. A file that departs still loads as DecodeModel reads it; this only
// says how. Pure: it looks at the bytes and their length, nothing else.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace model {

// The facts of a model file that the checks look at.
struct ModelFileCheck {
    int64_t fileLength = 0;      // bytes in the file (may exceed the bytes looked at)
    bool countPresent = false;   // the file holds the 2-byte count
    int32_t announcedCount = 0;  // the count field as stored, when present
};

// The facts of a file of fileLength bytes whose first size bytes are at bytes.
ModelFileCheck CheckModelBytes(const uint8_t* bytes, size_t size, int64_t fileLength);

// One line, without a line break, saying what the file departs in: "short: ...",
// "long: ...", "count out of range: ..."; empty when it is as the format says.
std::string ModelDeparture(const ModelFileCheck& facts);

}  // namespace model
