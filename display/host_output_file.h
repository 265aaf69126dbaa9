// Output files of the host (screen, raw frame and palette dumps), written whole or
// not at all: the bytes go to a new file beside the target, which takes the
// target's place only once all of them are written and the file is closed. When
// anything fails, the target is as it was (a file that was there keeps its bytes,
// a missing one stays missing) and no other file is left behind. A replaced file
// keeps its permission bits. Only a plain file is replaced that way: a link, a
// device or a pipe at the path is written through as by a plain open. Failure reasons name the target:
// "cannot create PATH: ..." when it cannot be written at all, else "cannot write PATH: ...".
#pragma once
#include <cstdio>
#include <functional>
#include <string>

// writeTo puts the content into the open file; on failure it returns false and may
// set reason (else the failure of the file itself is reported).
bool WriteOutputFile(const char* path, const std::function<bool(std::FILE* file, std::string& reason)>& writeTo,
                     std::string& reason);
