/*
 * Turns the argument list and the environment's folder into a HostOptions. ReadArguments matches
 * the words against TABLE, then ReadHostOptions walks what was found and checks and copies the
 * values. A failure comes back as text in error, and other fields may already be filled by then,
 * so a caller must look at error first.
 */
#include "starsift/host/host_options.h"

#include <cstdint>

#include "options/option_table.h"

namespace starsift {

namespace {

constexpr int MAX_THREADS = 4096;

// Ties the rows of TABLE to the cases in ReadHostOptions. A new option needs a case there too,
// since default drops an id without a word.
enum OptionId : int32_t { HELP, VERSION, DATA_DIR, THREADS, PLAN, END };

// clang-format off
const options::Option TABLE[] = {
    {"--data-dir", DATA_DIR, 1, "DIR", "the folder of the star-map files (default: $QUORIN_DATA_DIR, else the\n"
                                       "current folder)", "", false},
    {"--threads", THREADS, 1, "N", "search on at most N threads (default: one per processor this process\n"
                                   "may run on: its affinity mask and CPU quota)", "", false},
    {"--plan", PLAN, 0, "", "print the box and its sector count, and end without a key or a file", "", false},
    {"--help", HELP, 0, "", "show this text", "", true},
    {"--version", VERSION, 0, "", "show the version", "", true},
    {"--", END, 0, "", "every argument after it is positional", "", false},
};
// clang-format on

// A whole decimal number from 1 to MAX_THREADS (at most four digits), or 0.
int ReadThreadCount(const std::string& text) {
    // Zero can stand for failure because the lowest accepted count is 1. The length test also
    // refuses padded numbers: 00012 has five characters.
    int64_t value = 0;
    if (text.size() > 4 || !options::ReadWholeNumber(text, 1, MAX_THREADS, value)) return 0;
    return static_cast<int>(value);
}

}  // namespace

std::span<const options::Option> StarsiftOptionTable() { return TABLE; }

HostOptions ReadHostOptions(const std::vector<std::string>& args, const char* env_data_dir) {
    HostOptions result;
    options::Arguments read;
    // In order: an option the line cannot use before --help is told as such.
    if (!options::ReadArguments(TABLE, args, options::Rules{false, false}, read, result.error)) return result;
    // Returns before the thread count is checked, so a bad --threads value does not keep the help
    // text from being shown.
    if (read.answer != nullptr) {
        (read.answer->id == HELP ? result.help : result.version) = true;
        return result;
    }
    // Kept apart from data_dir itself, so that an empty --data-dir value still wins over the
    // environment.
    bool have_data_dir = false;
    for (const options::Found& found : read.options) {
        switch (found.id) {
            case DATA_DIR:
                result.data_dir = found.values[0];
                have_data_dir = true;
                break;
            case THREADS:
                if ((result.threads = ReadThreadCount(found.values[0])) == 0) {
                    result.error = "--threads needs a whole number from 1 to " + std::to_string(MAX_THREADS);
                    return result;
                }
                break;
            case PLAN: result.plan = true; break;
            default: break;
        }
    }
    result.positional = std::move(read.words);
    if (!have_data_dir && env_data_dir) result.data_dir = env_data_dir;
    return result;
}

}  // namespace starsift
