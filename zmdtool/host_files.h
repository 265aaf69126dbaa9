// Whole files in and out for zmdtool, on the host's file system.
//
// Output is all or nothing: every file is first written to a temporary file beside
// its target and flushed to disk; only when all of them were written are they
// renamed over their targets. On any failure the temporaries are removed, the
// targets are left as they were, and the message names the file and the reason.
#pragma once
#include <string>
#include <vector>

struct OutputFile {
    std::string path;
    std::string bytes;
};

// Reads the whole file at path. False with a message for a missing, unreadable
// file or a folder.
bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error);

bool WriteFilesAtomically(const std::vector<OutputFile>& files, std::string* error);
