/*
 * Sorts the arguments into options and positional ones in a single pass from left to right. The
 * first error, or a request for help or the version, returns at once, so later arguments go unread
 * and the environment is not consulted.
 */
#include "starsift/host/host_options.h"

namespace {

constexpr int MAX_THREADS = 4096;

// A whole decimal number from 1 to MAX_THREADS, or 0.
int ReadThreadCount(const std::string& text) {
    // Four digits at most keep the sum below 10000, so it cannot overflow; "0012" gives 12 and
    // "5000" gives 0.
    if (text.empty() || text.size() > 4) return 0;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value <= MAX_THREADS ? value : 0;
}

}  // namespace

HostOptions ReadHostOptions(const std::vector<std::string>& args, const char* env_data_dir) {
    HostOptions options;
    bool have_data_dir = false;
    bool options_ended = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A single dash does not make an option, so a negative number such as -5 stays positional.
        if (options_ended || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            options.positional.push_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "--help" || arg == "--version") {
            (arg == "--help" ? options.help : options.version) = true;
            return options;
        } else if (arg == "--plan") {
            options.plan = true;
        } else if (arg == "--data-dir" || arg == "--threads") {
            if (i + 1 >= args.size()) {
                options.error = arg + " needs a value";
                return options;
            }
            // The next argument is taken as the value whatever it looks like, even one beginning
            // with --.
            const std::string& value = args[++i];
            if (arg == "--data-dir") {
                options.data_dir = value;
                have_data_dir = true;
            } else if ((options.threads = ReadThreadCount(value)) == 0) {
                options.error = "--threads needs a whole number from 1 to " + std::to_string(MAX_THREADS);
                return options;
            }
        } else {
            options.error = "unknown option " + arg;
            return options;
        }
    }
    // An empty --data-dir still counts as given and keeps the environment out.
    if (!have_data_dir && env_data_dir) options.data_dir = env_data_dir;
    return options;
}
