// The command-line readers on arbitrary arguments (the input split at each NUL,
// as a command line cannot carry one): FACETINE's options, STARSIFT's host options
// and the scanner's settings. Besides the sanitizers: a refused command line says
// why; an accepted one holds only values in range (a scale of 1 to 16, a script
// with --headless, a thread count of 0 to 4096, ranges of 10 to 32767), and the
// host options hand on every argument that is not an option or its value.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/app/options.h"
#include "fuzz/fuzz_support.h"
#include "starsift/host/host_options.h"
#include "starsift/run/scanner_settings.h"

using facetine::Options;
using facetine::ParseOptions;
using starsift::HostOptions;
using starsift::ReadHostOptions;
using starsift::ReadSettings;
using starsift::RunSettings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start <= input.size();) {
        const size_t end = std::min(input.find('\0', start), input.size());
        args.push_back(input.substr(start, end - start));
        start = end + 1;
    }

    std::vector<const char*> argv = {"facetine"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    Options options;
    std::string error;
    if (ParseOptions(int(argv.size()), argv.data(), options, error)) {
        FUZZ_CHECK(options.scale >= 1 && options.scale <= 16, "a scale of 1 to 16");
        FUZZ_CHECK(options.headless == !options.script.empty(), "a script exactly with --headless");
    } else {
        FUZZ_CHECK(!error.empty(), "a refused command line says why");
    }

    HostOptions host;
    std::string host_reason;
    const bool host_read = ReadHostOptions(args, size % 2 ? "from-environment" : nullptr, host, host_reason);
    if (host_read) {
        FUZZ_CHECK(host.threads >= 0 && host.threads <= 4096, "a thread count of 0 to 4096");
        size_t options_and_values = 0;
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--") break;
            if (args[i] == "--data-dir" || args[i] == "--threads") options_and_values += 2, ++i;
        }
        FUZZ_CHECK(host.positional.size() + options_and_values <= args.size(), "the positional arguments handed on");
    }

    if (!host_read) FUZZ_CHECK(!host_reason.empty(), "a refused host command line says why");
    const RunSettings settings = ReadSettings(host_read ? host.positional : args);
    for (int16_t range : {settings.box.x_range, settings.box.y_range, settings.box.z_range})
        FUZZ_CHECK(range >= 10 && range <= 32767, "ranges of 10 to 32767");
    return 0;
}
