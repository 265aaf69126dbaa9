// zmdtool's import of a large model on one core: a sphere of 100000 triangles,
// read from a binary STL (the Open Asset Import Library) and from an OBJ file
// (tinyobjloader), fitted with --fit 100 to the budget of 1000 polygons, shaded
// and sorted; and the fitting alone. The goal is well under one second for the
// whole import. The process is bound to one processor before anything runs.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/palette.h"
#include "zmdtool/formats/asset_import.h"
#include "zmdtool/formats/host_files.h"
#include "zmdtool/mesh/model_import.h"
#include "zmdtool/formats/obj_import.h"

namespace {

constexpr int RINGS = 201;
constexpr int SEGMENTS = 250;  // 2 x 250 x 200 = 100000 triangles

struct Sphere {
    std::vector<float> points;        // x, y, z
    std::vector<uint32_t> triangles;  // corner numbers
};

Sphere MakeSphere() {
    Sphere s;
    auto add = [&](double x, double y, double z) {
        s.points.push_back(float(x));
        s.points.push_back(float(y));
        s.points.push_back(float(z));
    };
    add(0, 1, 0);
    for (int r = 1; r < RINGS; ++r) {
        const double theta = 3.14159265358979 * r / RINGS;
        for (int k = 0; k < SEGMENTS; ++k) {
            const double phi = 2 * 3.14159265358979 * k / SEGMENTS;
            add(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
        }
    }
    add(0, -1, 0);
    auto at = [](int r, int k) { return uint32_t(1 + (r - 1) * SEGMENTS + k % SEGMENTS); };
    const uint32_t bottom = 1 + (RINGS - 1) * SEGMENTS;
    for (int k = 0; k < SEGMENTS; ++k) s.triangles.insert(s.triangles.end(), {0, at(1, k + 1), at(1, k)});
    for (int r = 1; r + 1 < RINGS; ++r) {
        for (int k = 0; k < SEGMENTS; ++k) {
            s.triangles.insert(s.triangles.end(), {at(r, k), at(r, k + 1), at(r + 1, k)});
            s.triangles.insert(s.triangles.end(), {at(r, k + 1), at(r + 1, k + 1), at(r + 1, k)});
        }
    }
    for (int k = 0; k < SEGMENTS; ++k)
        s.triangles.insert(s.triangles.end(), {bottom, at(RINGS - 1, k), at(RINGS - 1, k + 1)});
    return s;
}

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path f = std::filesystem::temp_directory_path() / "zmdtool_import_bench";
        std::filesystem::create_directories(f);
        const Sphere s = MakeSphere();
        std::ofstream stl(f / "sphere.stl", std::ios::binary);
        const std::string header(80, ' ');
        stl.write(header.data(), 80);
        const uint32_t count = uint32_t(s.triangles.size() / 3);
        stl.write(reinterpret_cast<const char*>(&count), 4);
        for (uint32_t t = 0; t < count; ++t) {
            const float normal[3] = {0, 0, 0};
            stl.write(reinterpret_cast<const char*>(normal), 12);
            for (int k = 0; k < 3; ++k)
                stl.write(reinterpret_cast<const char*>(&s.points[3 * s.triangles[3 * t + k]]), 12);
            const uint16_t attribute = 0;
            stl.write(reinterpret_cast<const char*>(&attribute), 2);
        }
        std::ofstream obj(f / "sphere.obj");
        char line[96];
        for (size_t v = 0; v < s.points.size(); v += 3) {
            std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", s.points[v], s.points[v + 1], s.points[v + 2]);
            obj << line;
        }
        for (size_t t = 0; t < s.triangles.size(); t += 3) {
            obj << "f " << s.triangles[t] + 1 << ' ' << s.triangles[t + 1] + 1 << ' ' << s.triangles[t + 2] + 1 << '\n';
        }
        return f;
    }();
    return folder;
}

ImportSettings Settings() {
    ImportSettings settings;
    settings.fit = 100.0;
    settings.flipY = true;
    settings.shade = true;
    settings.order = PolygonOrder::BackToFront;
    return settings;
}

void Fit(benchmark::State& state, const SourceMesh& mesh) {
    ModelImport result;
    std::string error;
    if (!BuildModelImport(mesh, "sphere", Settings(), PaletteShadow, &result, &error))
        state.SkipWithError(error.c_str());
    state.counters["polygons"] = static_cast<double>(result.polygons.size());
    state.counters["triangles_in"] = result.trianglesIn;
}

void BM_ImportBinaryStl(benchmark::State& state) {
    LoadColourRamps();
    const std::string path = (Folder() / "sphere.stl").string();
    for (auto _ : state) {
        SourceMesh mesh;
        std::string error;
        if (ReadAssetFile(path, &mesh, &error) != AssetRead::Read) state.SkipWithError(error.c_str());
        Fit(state, mesh);
    }
}
BENCHMARK(BM_ImportBinaryStl)->Unit(benchmark::kMillisecond);

void BM_ImportObj(benchmark::State& state) {
    LoadColourRamps();
    const std::string path = (Folder() / "sphere.obj").string();
    for (auto _ : state) {
        std::string text, error;
        SourceMesh mesh;
        if (!ReadInputFile(path, &text, &error) || !ReadObjText(text, path, &mesh, &error)) {
            state.SkipWithError(error.c_str());
        }
        Fit(state, mesh);
    }
}
BENCHMARK(BM_ImportObj)->Unit(benchmark::kMillisecond);

void BM_FitOnly(benchmark::State& state) {
    LoadColourRamps();
    SourceMesh mesh;
    std::string error;
    ReadAssetFile((Folder() / "sphere.stl").string(), &mesh, &error);
    for (auto _ : state) Fit(state, mesh);
}
BENCHMARK(BM_FitOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed)) continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
