// starmap_gen: writes a synthetic STARMAP.BIN and lists its stars on standard
// output, one line each: name, "inside" or "outside", and the star's position in
// the search's Y sense (the form STARMAP.TXT shows).
//   starmap_gen [--inside N] [--outside N] [--others N] [--seed N]
//               [--box X Y Z RX RY RZ] FILE
// The box is given as the scanner's first six arguments are (Y up).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "starsift/run/scanner_settings.h"
#include "tools/starmap_synth.h"

using starsift::ReadSettings;
using starsift::RunSettings;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: starmap_gen [--inside N] [--outside N] [--others N] [--seed N]\n"
                 "                   [--box X Y Z RX RY RZ] FILE\n");
    return 2;
}

bool ReadCount(const char* text, int32_t& value) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || n < 0 || n > 1000000) return false;
    value = int32_t(n);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    SynthOptions options;
    options.box = RunSettings{}.box;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        int32_t value = 0;
        if (arg == "--box" && i + 6 < argc) {
            options.box = ReadSettings(std::vector<std::string>(argv + i + 1, argv + i + 7)).box;
            i += 6;
        } else if ((arg == "--inside" || arg == "--outside" || arg == "--others" || arg == "--seed") && i + 1 < argc &&
                   ReadCount(argv[i + 1], value)) {
            if (arg == "--inside") options.inside = value;
            if (arg == "--outside") options.outside = value;
            if (arg == "--others") options.others = value;
            if (arg == "--seed") options.seed = uint32_t(value);
            ++i;
        } else if (!path && arg.compare(0, 2, "--") != 0) {
            path = argv[i];
        } else {
            return Usage();
        }
    }
    if (!path) return Usage();

    const SynthMap map = MakeSyntheticStarMap(options);
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::fprintf(stderr, "starmap_gen: cannot create %s\n", path);
        return 1;
    }
    const bool written = std::fwrite(map.bytes.data(), 1, map.bytes.size(), file) == map.bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "starmap_gen: cannot write %s\n", path);
        return 1;
    }
    for (const SynthStar& star : map.stars) {
        std::printf("%s\t%s\t%ld,%ld,%ld\n", star.name.c_str(), star.inside ? "inside" : "outside",
                    long(star.position.px), long(star.position.py), long(star.position.pz));
    }
    return 0;
}
