// Writes the frame benchmarks' 1000-polygon model as a model file, for measuring
// the same frame elsewhere (the web page: bench/web_frame_bench.mjs).
//   build/bench/frame_scene_gen OUT.ZMD
#include <cstdio>
#include <string>

#include "bench/frame_scene.h"
#include "editor/core/model_file.h"

using facetine::SaveModelFile;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: frame_scene_gen OUT.ZMD\n");
        return 2;
    }
    BuildBenchModel();
    std::string reason;
    if (!SaveModelFile(argv[1], reason)) {
        std::fprintf(stderr, "frame_scene_gen: %s\n", reason.c_str());
        return 1;
    }
    return 0;
}
