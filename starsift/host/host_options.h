// The program's command line on the host: options beginning with -- may stand
// anywhere (--data-dir DIR, --threads N, --plan, --help, --version; a lone -- ends
// them; --help or --version asks for that text and nothing else), everything else is
// positional as the run reads it. The data folder is --data-dir, else the
// environment's QUORIN_DATA_DIR, else the current directory.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "options/option_table.h"

namespace starsift {

struct HostOptions {
    bool help = false;     // --help: the usage on standard output, nothing else
    bool version = false;  // --version
    std::string data_dir;  // empty: the current directory
    int threads = 0;       // 0: the processors granted to the process
    bool plan = false;     // print what the run would do, and end
    std::vector<std::string> positional;
    std::string error;  // set when the command line cannot be read
};

// args excludes the program name; env_data_dir is QUORIN_DATA_DIR or nullptr.
HostOptions ReadHostOptions(const std::vector<std::string>& args, const char* env_data_dir);

// The options above as a table: the usage's option list, the manual page and the
// completion are made from it or checked against it.
std::span<const options::Option> StarsiftOptionTable();

}  // namespace starsift
