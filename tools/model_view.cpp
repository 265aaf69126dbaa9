// model_view SOURCE OUT.png [--fit SIZE] [--flip-y] [--yaw A] [--pitch A]
//            [--distance D] [--scale N]
// A picture of a model file as its source holds it (every triangle, grey, lit,
// nearest on top), through the independent view the tests compare renders with:
// for setting a zmdtool render beside the model it came from.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport/rgb_png.h"
#include "testsupport/source_view.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(
            stderr,
            "usage: model_view SOURCE OUT.png [--fit SIZE] [--flip-y] [--yaw A] [--pitch A] [--distance D] [--scale N]\n");
        return 2;
    }
    double fit = 100.0;
    bool flipY = false;
    int scale = 1;
    source_view::Orbit camera;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--flip-y") {
            flipY = true;
        } else if (option == "--fit" && hasValue) {
            fit = std::atof(argv[++i]);
        } else if (option == "--yaw" && hasValue) {
            camera.yaw = std::atof(argv[++i]);
        } else if (option == "--pitch" && hasValue) {
            camera.pitch = std::atof(argv[++i]);
        } else if (option == "--distance" && hasValue) {
            camera.distance = std::atof(argv[++i]);
        } else if (option == "--scale" && hasValue) {
            scale = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "model_view: cannot use '%s'\n", option.c_str());
            return 2;
        }
    }
    if (scale < 1 || scale > 16) scale = 1;
    const std::vector<source_view::Triangle> triangles = source_view::LoadTriangles(argv[1], fit, flipY);
    if (triangles.empty()) {
        std::fprintf(stderr, "model_view: no triangles in %s\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> small = source_view::Shaded(triangles, camera, {-1.0, -3.0, -2.0});
    rgb_png::Picture picture;
    picture.width = source_view::WIDTH * scale;
    picture.height = source_view::HEIGHT * scale;
    picture.rgb.resize(size_t(picture.width) * picture.height * 3);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
            for (int c = 0; c < 3; ++c)
                picture.rgb[(size_t(y) * picture.width + x) * 3 + c] =
                    small[((y / scale) * source_view::WIDTH + x / scale) * 3 + c];
    if (!rgb_png::Write(argv[2], picture)) {
        std::fprintf(stderr, "model_view: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %zu triangles, %u x %u\n", argv[2], triangles.size(), picture.width, picture.height);
    return 0;
}
