// The few file-system calls a safe save needs, as a table of functions so that a
// test can make any one of them fail. Each returns what its POSIX namesake returns
// and sets errno on failure. The host fills the table (host_files.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct FileOps {
    int (*createNew)(const char* path, unsigned mode);  // exclusive create for writing; fd or -1
    int64_t (*write)(int fd, const void* data, size_t size);
    int (*sync)(int fd);  // flush the file's data to the disk
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*remove)(const char* path);
    int (*syncFolder)(const char* path);              // flush the folder holding path (its new entry)
    int (*modeOf)(const char* path, unsigned* mode);  // permission bits of an existing file
    int (*mayReplace)(const char* path);              // 0 when path is missing or may be written to, else -1
    // The file path leads to through symbolic links (path itself when it is none),
    // whether that file exists or not; 0, or -1 for a link that cannot be followed.
    int (*finalPath)(const char* path, std::string* target);
};

extern FileOps fileOps;
