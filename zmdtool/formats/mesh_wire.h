// A SourceMesh as bytes, for the caged reader to hand its mesh back to zmdtool
// over a pipe, with the outcome of the read.
//
// The bytes are the reader's own machine's (little-endian on every host zmdtool
// runs on), counts first, each array in full, but for two: the positions travel as
// floats when every one is a float exactly, and the faces' entries of the colour
// table as runs of faces in a row that name one entry. DecodeReaderOutcome trusts
// nothing: every count is checked against the bytes that remain, every face
// against the corners (three or more each), every corner against the vertices, the vertices' numbers
// as read (when sent) against the vertices, the runs against the faces and every
// run's entry against the table, so a reader that wrote a broken
// or short message yields false, never a mesh that reaches outside its arrays.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "zmdtool/mesh/source_mesh.h"

namespace zmdtool {

enum class ReaderEnd : uint8_t {
    Read = 0,        // the mesh is in the message
    NotAModel = 1,   // no reader of the library takes the file
    Failed = 2,      // the reader gave a message
    OutOfMemory = 3  // an allocation failed: the address-space limit was reached
};

struct ReaderOutcome {
    ReaderEnd end = ReaderEnd::Failed;
    std::string message;  // for Failed
    SourceMesh mesh;      // for Read
};

// The mesh travels only with ReaderEnd::Read.
std::string EncodeReaderOutcome(const ReaderOutcome& outcome);

// The same bytes, handed to sink piece by piece as they are made, so that a large
// mesh is never held a second time as its message. False when sink returned false.
bool WriteReaderOutcome(const ReaderOutcome& outcome, const std::function<bool(const char*, size_t)>& sink);

// False when bytes are not one whole message.
bool DecodeReaderOutcome(const std::string& bytes, ReaderOutcome& outcome);

}  // namespace zmdtool
