// Whether the model has unsaved changes: what a save would write now differs from
// what the last successful save wrote or the start-up load gave. Whoever saves or
// loads the model calls NoteModelSaved after a success; the editor's start-up does
// it for the model as loaded.
#pragma once

namespace model {

bool ModelUnsaved();
void NoteModelSaved();

}  // namespace model
