// voidskiff_gen: writes the bundled sample model, through the editor's own model
// file code.
//   voidskiff_gen FILE        (the repository's copy is samples/VOIDSKIFF.ZMD)
#include <cstdio>
#include <string>

#include "editor/core/model_file.h"
#include "samples/voidskiff.h"

using facetine::SaveModelFile;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: voidskiff_gen FILE\n");
        return 2;
    }
    BuildVoidskiff();
    std::string reason;
    if (!SaveModelFile(argv[1], reason)) {
        std::fprintf(stderr, "voidskiff_gen: %s\n", reason.c_str());
        return 1;
    }
    return 0;
}
