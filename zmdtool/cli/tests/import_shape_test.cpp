// What an import makes of a model's faces and size, run as a person runs it: the
// triangles of STL, PLY and glTF files joined again into quadrilaterals, and the
// model fitted to the editor's start view, to --fit, or kept at --scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/model_codec.h"
#include "testsupport/rgb_png.h"
#include "testsupport/source_view.h"
#include "zmdtool/cli/tests/run_program.h"
#include "zmdtool/tests/golden.h"

using model::ClearModel;
using model::DecodeModel;
using zmdtool::FreshFolder;
using zmdtool::ProgramResult;
using zmdtool::ReadTestFile;
using zmdtool::RunProgram;
using zmdtool::WriteTestFile;

namespace {

namespace fs = std::filesystem;

const fs::path MODELS = "/usr/share/assimp/models";
const fs::path BLENDER = fs::path(QUORIN_SOURCE_DIR) / "zmdtool/tests/fixtures/blender";
const fs::path ENGINE = MODELS / "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb";

// Runs the built program in folder, so the bare file names in args, such as J.ZMD, are found or
// made there and the tests read them back as folder / name.
ProgramResult Zmdtool(const fs::path& folder, const std::vector<std::string>& args) {
    return RunProgram(folder, ZMDTOOL_PROGRAM, args);
}

using Corner = std::array<float, 3>;
using Polygon = std::vector<Corner>;

// The decoder fills the model's shared arrays, which the next call overwrites, so the corners are
// copied out; that lets a test hold two files side by side.
std::vector<Polygon> LoadPolygons(const fs::path& path) {
    const std::string bytes = ReadTestFile(path);
    ClearModel();
    DecodeModel(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::vector<Polygon> polygons;
    for (int i = 0; i < polygonCount; ++i) {
        Polygon p;
        for (int k = 0; k < vertexCount[i]; ++k) {
            // A polygon owns a block of SLOTS_PER_POLYGON slots however many corners it has, so a
            // triangle leaves the rest of its block unread.
            const int slot = SLOTS_PER_POLYGON * i + k;
            p.push_back({coordX[slot], coordY[slot], coordZ[slot]});
        }
        polygons.push_back(p);
    }
    return polygons;
}

// A triangle by its corners from the lowest on, in its winding.
Polygon Canonical(Polygon t) {
    // Corners compare by x, then y, then z. Rotating keeps the cyclic order, so with A lowest (B,
    // C, A) becomes (A, B, C), while the opposite winding (A, C, B) stays different and does not
    // match.
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    return t;
}

// Takes a quadrilateral split along its diagonal a-c. Both halves run the same way round, so a
// flat one gives 0 and not 180.
double Angle(const Corner& a, const Corner& b, const Corner& c, const Corner& d) {
    // Between the planes of (a, b, c) and (a, c, d), degrees.
    auto normal = [](const Corner& p, const Corner& q, const Corner& r) {
        const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
        std::array<double, 3> n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // Both triangles must have an area: a length of zero would turn the normal into NaN, and
        // the comparison with the limit would fail.
        for (double& x : n) x /= length;
        return n;
    };
    const auto n = normal(a, b, c), m = normal(a, c, d);
    // Rounding can bring the product of two unit normals just past 1, where acos gives NaN; the
    // clamp makes that an angle of 0.
    return std::acos(std::clamp(n[0] * m[0] + n[1] * m[1] + n[2] * m[2], -1.0, 1.0)) * 180.0 / 3.14159265358979;
}

// Imports each source twice, joined into J.ZMD and at angle 0 into T.ZMD, then accounts for the
// polygons of the first with those of the second.
TEST(TriangleFormats, FlatPairsOfTrianglesComeBackAsQuadrilateralsOnEveryImport) {
    ASSERT_TRUE(fs::exists(MODELS)) << "assimp-testmodels is not installed (scripts/setup installs it)";
    struct Case {
        fs::path source;
        const char* angle;  // the --quad-angle asked, "" for the default (10)
        double limit;
    };
    const Case cases[] = {
        {BLENDER / "monkey.glb", "", 10.0},
        {BLENDER / "monkey.stl", "", 10.0},
        {BLENDER / "monkey.glb", "25", 25.0},
        {MODELS / "STL/sphereWithHole.stl", "", 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.filename().string() + " " + c.angle);
        const fs::path folder = FreshFolder("pairs_" + c.source.stem().string() + c.angle);
        std::vector<std::string> args = {"import", c.source.string(), "J.ZMD"};
        // An empty angle leaves the option out, so the program's own default is what is held
        // against the limit of 10.
        if (*c.angle != '\0') args.insert(args.end(), {"--quad-angle", c.angle});
        ProgramResult r = Zmdtool(folder, args);
        ASSERT_EQ(r.status, 0) << r.err;
        r = Zmdtool(folder, {"import", c.source.string(), "T.ZMD", "--quad-angle", "0"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<Polygon> joined = LoadPolygons(folder / "J.ZMD");
        const std::vector<Polygon> triangles = LoadPolygons(folder / "T.ZMD");

        // Every polygon is one of the file's triangles, or two of them that share
        // a diagonal, within the quad angle of one plane; none is left out. (At
        // angle 0 triangles of exactly one plane join; those come back as they are.)
        std::map<Polygon, int> left;
        // Counts rather than a set, so a triangle that the file holds twice must also be used
        // twice by the joined model.
        for (const Polygon& t : triangles) ++left[Canonical(t)];
        // Each quadrilateral stands for two triangles in the closing check: with 900 polygons in
        // T.ZMD at least 226 are needed, as 2 * 226 = 452 is more than 450.
        int32_t quadrilaterals = 0;
        for (const Polygon& p : joined) {
            // Looking up an unknown polygon adds it with count 0, which neither matches here nor
            // upsets the final check that the counts are all 0.
            if (left[Canonical(p)] > 0) {
                --left[Canonical(p)];
                quadrilaterals += p.size() == 4;
                continue;
            }
            EXPECT_NE(p.size(), 3u) << "a triangle that is not one of the file's";
            ASSERT_EQ(p.size(), 4u);
            ++quadrilaterals;
            bool found = false;
            // The file does not tell which diagonal the pair was joined over, so both are tried: k
            // = 0 gives (p0, p1, p2) and (p0, p2, p3), k = 1 gives (p1, p2, p3) and (p1, p3, p0).
            for (int k = 0; k < 2 && !found; ++k) {
                const Polygon one = Canonical({p[k], p[k + 1], p[(k + 2) % 4]});
                const Polygon two = Canonical({p[k], p[(k + 2) % 4], p[(k + 3) % 4]});
                if (left[one] > 0 && left[two] > 0) {
                    // Both halves are used up here, so one triangle cannot account for two
                    // quadrilaterals.
                    --left[one], --left[two];
                    found = true;
                    EXPECT_LE(Angle(p[k], p[k + 1], p[(k + 2) % 4], p[(k + 3) % 4]), c.limit + 1e-3);
                }
            }
            EXPECT_TRUE(found) << "a quadrilateral that is not two of the triangles";
        }
        // Counts go down only while above 0, so a 0 here means that the triangle was used exactly
        // as often as it occurs.
        for (const auto& [t, n] : left) EXPECT_EQ(n, 0);
        // Most of the triangles found their pair.
        EXPECT_GT(2 * quadrilaterals, static_cast<int32_t>(triangles.size()) / 2);
        EXPECT_NE(r.out.find("triangles joined"), std::string::npos) << r.out;
    }
    // An OBJ file's faces stay as they are: Blender's monkey of 468 quadrilaterals
    // and 32 triangles.
    const fs::path folder = FreshFolder("pairs_obj");
    const ProgramResult r = Zmdtool(folder, {"import", (BLENDER / "monkey.obj").string(), "M.ZMD"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Polygon> polygons = LoadPolygons(folder / "M.ZMD");
    EXPECT_EQ(std::count_if(polygons.begin(), polygons.end(), [](const Polygon& p) { return p.size() == 4; }), 468);
    EXPECT_EQ(polygons.size(), 500u);
    EXPECT_EQ(r.out.find("triangles joined"), std::string::npos) << r.out;
}

// Starts inverted, so the first corner sets both bounds on each axis; with no corner at all
// Largest() gives minus infinity.
struct Box {
    double low[3] = {INFINITY, INFINITY, INFINITY};
    double high[3] = {-INFINITY, -INFINITY, -INFINITY};
    double Largest() const { return std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]}); }
};

Box BoxOf(const std::vector<Polygon>& polygons) {
    Box box;
    for (const Polygon& p : polygons) {
        for (const Corner& c : p) {
            for (int a = 0; a < 3; ++a)
                box.low[a] = std::min<double>(box.low[a], c[a]), box.high[a] = std::max<double>(box.high[a], c[a]);
        }
    }
    return box;
}

// Lines come without their newline. Empty lines in the middle are kept and a final newline adds no
// extra line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The columns a model file fills at the editor's start view.
int32_t StartViewWidth(const fs::path& folder, const std::string& model) {
    // The distance has to be given: without it, render picks one that frames the model, and the
    // width would no longer tell the model's size.
    const ProgramResult r = Zmdtool(folder, {"render", model, "start.png", "--distance", "300", "--origin", "0,0,0"});
    EXPECT_EQ(r.status, 0) << r.err;
    rgb_png::Picture picture;
    EXPECT_TRUE(rgb_png::Read((folder / "start.png").string(), picture));
    // Starting values outside the picture: if nothing is drawn the width comes out as -1 - 320 + 1
    // = -320, which fails the lower bounds on the sample and the fitted ship.
    int32_t left = 320, right = -1;
    for (uint32_t i = 0; i < picture.width * picture.height; ++i) {
        if (picture.rgb[3 * i] == 0 && picture.rgb[3 * i + 1] == 0 && picture.rgb[3 * i + 2] == 0) continue;
        left = std::min<int32_t>(left, static_cast<int32_t>(i % picture.width));
        right = std::max<int32_t>(right, static_cast<int32_t>(i % picture.width));
    }
    return right - left + 1;
}

TEST(ImportSize, WithoutScaleOrFitTheModelFillsTheStartViewAsTheSampleDoes) {
    // The sample ship at the start view, and the same ship a hundred times smaller
    // as an OBJ file, imported without a size.
    const fs::path sampleFolder = FreshFolder("size_sample");
    const std::string samplePath = (fs::path(QUORIN_SOURCE_DIR) / "samples/VOIDSKIFF.ZMD").string();
    const int32_t sample = StartViewWidth(sampleFolder, samplePath);
    ASSERT_GT(sample, 150);
    ASSERT_EQ(Zmdtool(sampleFolder, {"export", samplePath, "ship.obj"}).status, 0);
    std::string small;
    for (const std::string& line : SplitLines(ReadTestFile(sampleFolder / "ship.obj"))) {
        double x, y, z;
        // Only vertex positions match all three numbers. On "vt" and "vn" lines the first number
        // fails to parse, so these, the faces and the mtllib line are copied as they are.
        if (std::sscanf(line.c_str(), "v %lf %lf %lf", &x, &y, &z) == 3) {
            small +=
                "v " + std::to_string(x / 100) + " " + std::to_string(y / 100) + " " + std::to_string(z / 100) + "\n";
        } else {
            small += line + "\n";
        }
    }
    WriteTestFile(sampleFolder / "small.obj", small);
    ASSERT_EQ(Zmdtool(sampleFolder, {"import", "small.obj", "SMALL.ZMD"}).status, 0);
    const int32_t fitted = StartViewWidth(sampleFolder, "SMALL.ZMD");
    // For a sample 200 columns wide the fitted ship may take 170 to 200: about as large, but never
    // wider.
    EXPECT_GE(fitted, sample * 85 / 100);
    EXPECT_LE(fitted, sample);

    // Every model is as large and within the view window.
    const fs::path sources[] = {BLENDER / "monkey.glb", BLENDER / "monkey.obj", MODELS / "PLY/Wuson.ply",
                                MODELS / "OBJ/spider.obj", ENGINE};
    for (const fs::path& source : sources) {
        SCOPED_TRACE(source.filename().string());
        const fs::path folder = FreshFolder("size_" + source.stem().string());
        const ProgramResult r = Zmdtool(folder, {"import", source.string(), "M.ZMD", "--flip-y"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Box box = BoxOf(LoadPolygons(folder / "M.ZMD"));
        EXPECT_NEAR(box.Largest(), 220.0, 1e-4);
        // Low and high bounds that cancel out mean that the model is centred on the origin along
        // this axis.
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(box.low[a] + box.high[a], 0.0, 1e-4) << a;
        // The view window's columns 35 to 285, both included, are 285 - 35 + 1 = 251.
        EXPECT_LE(StartViewWidth(folder, "M.ZMD"), 251);

        // The report gives the scale, and the export scale that undoes it: the
        // scale times the source's largest extent (of the polygons written) is 220.
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m,
                                      std::regex("size: fitted to the editor's start view, largest extent 220; scale "
                                                 "([0-9.e+-]+); \"zmdtool export --scale ([0-9.e+-]+)\" gives back")))
            << r.out;
        const double scale = std::strtod(m[1].str().c_str(), nullptr);
        const double back = std::strtod(m[2].str().c_str(), nullptr);
        // Exact equality holds only if both numbers are printed with enough digits to read back as
        // the very same doubles.
        EXPECT_EQ(back, 1.0 / scale);
        // A budget line means that the model was simplified, which can move its outermost corners,
        // so the source's extent is compared only without one.
        if (r.out.find("budget ") == std::string::npos) {
            const std::vector<source_view::Triangle> read = source_view::LoadTriangles(source.string(), 0.0, false);
            double low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
            for (const auto& t : read) {
                for (const auto& p : t) {
                    for (int a = 0; a < 3; ++a) low[a] = std::min(low[a], p[a]), high[a] = std::max(high[a], p[a]);
                }
            }
            const double extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
            EXPECT_NEAR(extent * scale, 220.0, 1e-4);
            EXPECT_NEAR(220.0 * back, extent, 1e-6 * extent);
        }
    }
}

TEST(ImportSize, FitHoldsForThePolygonsWrittenAndScaleKeepsTheSizeRead) {
    struct Case {
        fs::path source;
        std::vector<std::string> options;
        double largest;  // of the polygons written, 0: the source's own size times the scale
        const char* sizeLine;
    };
    const Case cases[] = {
        // Fitted to the budget, simplified, and still 200 wide.
        {ENGINE, {"--fit", "200"}, 200.0, "size: largest extent 200; scale "},
        {MODELS / "PLY/Wuson.ply", {"--fit", "37.5", "--flip-y"}, 37.5, "size: largest extent 37.5; scale "},
        {BLENDER / "monkey.obj",
         {"--scale", "2"},
         0.0,
         "size: scale 2; \"zmdtool export --scale 0.5\" gives back the size read\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.filename().string());
        const fs::path folder = FreshFolder("fit_" + c.source.stem().string());
        std::vector<std::string> args = {"import", c.source.string(), "M.ZMD"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramResult r = Zmdtool(folder, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.sizeLine), std::string::npos) << r.out;
        const Box box = BoxOf(LoadPolygons(folder / "M.ZMD"));
        if (c.largest > 0.0) {
            EXPECT_NEAR(box.Largest(), c.largest, 1e-5 * c.largest);
        } else {
            // The reference import runs inside the argument. Its load overwrites the shared model
            // arrays, which does no harm as box was already worked out from a copy.
            const Box read = BoxOf(LoadPolygons([&] {
                EXPECT_EQ(Zmdtool(folder, {"import", c.source.string(), "AS_READ.ZMD", "--scale", "1"}).status, 0);
                return folder / "AS_READ.ZMD";
            }()));
            for (int a = 0; a < 3; ++a) {
                // Exact comparison works because doubling a float changes only its exponent, so no
                // rounding enters.
                EXPECT_EQ(box.low[a], 2.0 * read.low[a]);
                EXPECT_EQ(box.high[a], 2.0 * read.high[a]);
            }
        }
    }
}

}  // namespace
