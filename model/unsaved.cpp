#include "model/unsaved.h"

#include <cstdint>
#include <vector>

#include "model/model_codec.h"

namespace model {

namespace {
std::vector<uint8_t> savedBytes;  // what the last save wrote or the load gave
}  // namespace

bool ModelUnsaved() { return !model::ModelEncodesAs(savedBytes); }

void NoteModelSaved() { savedBytes = EncodeModel(); }

}  // namespace model
