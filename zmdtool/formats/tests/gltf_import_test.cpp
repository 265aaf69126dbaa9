// zmdtool's glTF reader: zmdtool's own .glb gives back the model file bit for bit,
// other tools' files come in as triangles, and a file that lies about its buffers
// or its nodes is refused with a message before a byte outside them is read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "display/palette.h"
#include "model/model.h"
#include "model/model_codec.h"
#include "zmdtool/cli/tests/run_program.h"
#include "zmdtool/formats/glb_export.h"
#include "zmdtool/formats/gltf_import.h"
#include "zmdtool/tests/gltf_validator.h"
#include "zmdtool/tests/golden.h"
#include "zmdtool/tests/model_fixture.h"

using display::LoadColourRamps;
using zmdtool::BuildGlbExport;
using zmdtool::ExpectValidGltf;
using zmdtool::FillModel;
using zmdtool::FolderNames;
using zmdtool::FreshFolder;
using zmdtool::GlbExport;
using zmdtool::ModelBytes;
using zmdtool::ProgramResult;
using zmdtool::ReadTestFile;
using zmdtool::RunProgram;
using zmdtool::SourceMesh;
using zmdtool::TestPolygon;
using zmdtool::WriteTestFile;

namespace {

namespace fs = std::filesystem;

// The model file after export to .glb and import again, as a person runs them.
std::string ThroughGlb(const std::string& name, const std::string& model) {
    // Each caller passes its own name, so that two tests do not work in the same folder.
    const fs::path folder = FreshFolder("gltf-" + name);
    WriteTestFile(folder / "IN.ZMD", model);
    const ProgramResult out = RunProgram(folder, ZMDTOOL_PROGRAM, {"export", "IN.ZMD", "m.glb"});
    EXPECT_EQ(out.status, 0) << out.err;
    ExpectValidGltf(folder / "m.glb");
    // Without --scale 1 the import may fit the model to the editor's start view, and the
    // coordinates would no longer match.
    const ProgramResult in = RunProgram(folder, ZMDTOOL_PROGRAM, {"import", "m.glb", "BACK.ZMD", "--scale", "1"});
    EXPECT_EQ(in.status, 0) << in.err;
    // An empty error stream shows that the polygon records were accepted: a reader that falls back
    // to triangles leaves a warning.
    EXPECT_EQ(in.err, "");
    return ReadTestFile(folder / "BACK.ZMD");
}

TEST(GltfImport, TheSampleShipComesBackBitForBit) {
    const std::string ship = ReadTestFile(fs::path(QUORIN_SOURCE_DIR) / "samples/VOIDSKIFF.ZMD");
    EXPECT_EQ(ThroughGlb("ship", ship), ship);
}

// The colours stand in the order 200, 0, 64, 200, 128, 192, 63. Grouped by colour, polygons 0 and
// 3 lie together in the file, so the import has to put them back in places 0 and 3. The four
// blacks look alike, so a match by shade could not tell them apart either.
TEST(GltfImport, EveryPolygonComesBackWholeInItsPlaceWithItsExactCorners) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    // Scaling this value up, or adding to it a value of its own size, would overflow to infinity.
    // The denormal in turn becomes zero where tiny values are flushed.
    const float huge = std::numeric_limits<float>::max();
    // Colours out of colour order (the file groups them), the four blacks, a bent
    // quadrilateral, signed zeros, a denormal and the largest float.
    FillModel({
        {4, 200, {{0, 0, 0}, {30, 0, 0}, {30, 30, 5}, {0, 30, 0}}},
        {3, 0, {{-0.0f, 0.0f, -0.0f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}},
        {4, 64, {{tiny, -tiny, 1}, {2, 0.1f, 0}, {2, 2, 0.3f}, {0, 2, 1e-30f}}},
        {3, 200, {{huge, -huge, 0}, {0, huge, 1}, {-huge, 0, 2}, {0, 0, 0}}},
        {3, 128, {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}, {0, 0, 0}}},
        {4, 192, {{0.1f, 0.2f, 0.3f}, {1.1f, 0.2f, 0.3f}, {1.1f, 1.2f, 0.9f}, {0.1f, 1.2f, -0.3f}}},
        {4, 63, {{5, 5, 5}, {6, 5, 5}, {6, 6, 5}, {5, 6, 5}}},
    });
    // Taken from the shared arrays just after they are filled; what comes back from the program is
    // compared with these bytes.
    const std::string model = ModelBytes();
    EXPECT_EQ(ThroughGlb("exact", model), model);
}

// A .glb as zmdtool writes it, of the polygons given.
std::string GlbOf(std::initializer_list<TestPolygon> polygons) {
    // The check below is an EXPECT because an ASSERT returns without a value, which a function
    // giving back a string cannot do.
    LoadColourRamps();
    FillModel(polygons);
    GlbExport result;
    std::string error;
    EXPECT_TRUE(BuildGlbExport(PaletteShadow, "M.ZMD", result, error)) << error;
    return result.bytes;
}

// The array behind an initializer_list lives as long as the list object it was made for, so at
// this scope it lasts for the whole run. The two colours differ, so the polygons are grouped apart
// and each has records of its own: the edits below rely on finding "order":[1] and "corners":[4].
const std::initializer_list<TestPolygon> TWO_QUADS = {
    {4, 32, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
    {4, 100, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
};

// The glb's JSON chunk with every one of a text replaced, its length fields kept right.
std::string EditJson(const std::string& glb, const std::string& from, const std::string& to) {
    // A .glb starts with 12 bytes of header, whose last four give the total length. Then come the
    // JSON chunk's length at 12, its type at 16 and its text at 20.
    uint32_t jsonLength = 0;
    std::memcpy(&jsonLength, glb.data() + 12, 4);
    std::string json = glb.substr(20, jsonLength);
    EXPECT_NE(json.find(from), std::string::npos) << from;
    // The search goes on behind the text just put in, so a replacement that contains the searched
    // text does not loop for ever.
    for (size_t at = json.find(from); at != std::string::npos; at = json.find(from, at + to.size())) {
        json.replace(at, from.size(), to);
    }
    while (json.size() % 4 != 0) json += ' ';
    // Chunks must end on a multiple of four bytes, so the JSON was filled up with spaces: 401
    // bytes become 404. The header, the new length, the old type, the text and the untouched rest
    // are then joined in the order of the file.
    std::string out = glb.substr(0, 12);
    const uint32_t newLength = static_cast<uint32_t>(json.size());
    out.append(reinterpret_cast<const char*>(&newLength), 4);
    out += glb.substr(16, 4) + json + glb.substr(20 + jsonLength);
    const uint32_t total = static_cast<uint32_t>(out.size());
    // The total length can be set only now that the new size is known.
    std::memcpy(&out[8], &total, 4);
    return out;
}

TEST(GltfImport, WithoutTheRecordsTheFileIsTrianglesAsOtherToolsWriteIt) {
    const std::string glb = GlbOf(TWO_QUADS);
    struct Case {
        const char* what;
        std::string bytes;
        const char* warning;
    };
    // Renaming the key hides the records, which is the normal state of another tool's file and
    // gives no warning. The other two keep records that contradict the mesh: both polygons claim
    // place 0, or a polygon of two triangles claims 3 corners. The reader must then drop the
    // records and say so.
    const Case cases[] = {
        {"no records", EditJson(glb, "\"zmdtool\":{", "\"another\":{"), nullptr},
        {"two polygons in one place", EditJson(glb, "\"order\":[1]", "\"order\":[0]"),
         "its polygon records do not describe the whole mesh; read as triangles"},
        {"a record that does not match the triangles", EditJson(glb, "\"corners\":[4]", "\"corners\":[3]"),
         "its polygon records do not describe the whole mesh; read as triangles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceMesh mesh;
        std::string reason;
        ASSERT_TRUE(zmdtool::ReadGltfBytes(c.bytes, "m.glb", mesh, reason)) << reason;
        EXPECT_TRUE(mesh.trianglesOnly);
        // Two quadrilaterals of two triangles each make 4 faces.
        ASSERT_EQ(mesh.FaceCount(), 4u);
        for (size_t f = 0; f < 4; ++f) EXPECT_EQ(mesh.CornerCount(f), 3u);
        EXPECT_EQ(mesh.warnings, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    }
    // The unedited file gives whole quadrilaterals, so the triangles above come from the edits and
    // not from the reader.
    SourceMesh mesh;
    std::string reason;
    ASSERT_TRUE(zmdtool::ReadGltfBytes(glb, "m.glb", mesh, reason)) << reason;
    EXPECT_FALSE(mesh.trianglesOnly);
    ASSERT_EQ(mesh.FaceCount(), 2u);
    EXPECT_EQ(mesh.CornerCount(0), 4u);
}

// A glTF text file of one primitive whose buffer is a data URI of bytes.
std::string GltfText(const std::string& bytes, const std::string& accessors, const std::string& views,
                     const std::string& primitive, const std::string& nodes = R"([{"mesh":0}])") {
    // Base64 turns three bytes, 24 bits, into four digits of 6 bits each. When one byte is left
    // over it gives two digits and "==", when two are left three digits and "=".
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to uint8_t comes first because char may be signed: a byte such as 0x80, which
        // 1.0f contains, would otherwise be extended with ones over the higher bits.
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
        base64 += digits[(n >> 18) & 63];
        base64 += digits[(n >> 12) & 63];
        base64 += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        base64 += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    // The scene names node 0 as its only root, so other nodes count only when reached through its
    // children. byteLength is the true size of the bytes; a case that needs a wrong range states
    // it in its accessors or views.
    return R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"scene":0,"nodes":)" + nodes +
           R"(,"meshes":[{"primitives":[)" + primitive + R"(]}],"accessors":)" + accessors + R"(,"bufferViews":)" +
           views + R"(,"buffers":[{"byteLength":)" + std::to_string(bytes.size()) +
           R"(,"uri":"data:application/octet-stream;base64,)" + base64 + R"("}]})";
}

std::string Floats(std::initializer_list<float> values) {
    std::string bytes;
    // Copies the floats as they lie in memory. glTF buffers are little-endian, so this needs a
    // little-endian machine.
    for (const float v : values) bytes.append(reinterpret_cast<const char*>(&v), 4);
    return bytes;
}

// Nine floats of 4 bytes make the 36 bytes that VIEW covers, and the three vertices of 12 bytes
// that POSITIONS announces.
const std::string TRIANGLE = Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
const std::string POSITIONS = R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}])";
const std::string VIEW = R"([{"buffer":0,"byteOffset":0,"byteLength":36}])";

TEST(GltfImport, NodesPlaceTheMeshAndAMirrorKeepsTheWindingOutward) {
    const std::string plain = GltfText(TRIANGLE, POSITIONS, VIEW, R"({"attributes":{"POSITION":0}})",
                                       R"([{"mesh":0,"translation":[10,20,30]}])");
    SourceMesh mesh;
    std::string reason;
    ASSERT_TRUE(zmdtool::ReadGltfBytes(plain, "t.gltf", mesh, reason)) << reason;
    // The translation is added to each vertex: (1, 0, 0) becomes (11, 20, 30).
    EXPECT_EQ(mesh.positions, (std::vector<double>{10, 20, 30, 11, 20, 30, 10, 21, 30}));
    EXPECT_EQ(mesh.corners, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_FALSE(mesh.ColourOf(0).known);  // no material, no colour
    // The scale sits on the parent and the mesh on the child, so the test also shows that a
    // parent's transform reaches its children.
    const std::string mirrored = GltfText(TRIANGLE, POSITIONS, VIEW, R"({"attributes":{"POSITION":0}})",
                                          R"([{"children":[1],"scale":[-1,1,1]},{"mesh":0}])");
    // The same mesh object is used again and must end up with the second file's three vertices
    // alone, not with six.
    ASSERT_TRUE(zmdtool::ReadGltfBytes(mirrored, "t.gltf", mesh, reason)) << reason;
    EXPECT_EQ(mesh.positions, (std::vector<double>{0, 0, 0, -1, 0, 0, 0, 1, 0}));
    // A scale of -1 along one axis turns the triangle's front to the back. Reversing its corners
    // from 0 1 2 to 2 1 0 turns it outward again.
    EXPECT_EQ(mesh.corners, (std::vector<uint32_t>{2, 1, 0}));
}

// Each case spoils one piece of an otherwise valid file, so the message can be tied to that piece.
TEST(GltfImport, AFileThatLiesAboutItsDataIsRefusedWithAMessage) {
    const std::string primitive = R"({"attributes":{"POSITION":0}})";
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // The ranges miss by plain sums against 36 bytes: 4 elements of 12 bytes need 48, an element
    // at offset 40 ends at 52, and a view of 36 bytes at offset 8 ends at 44. The index case
    // appends the 16-bit values 0, 1 and 7 to a mesh of 3 vertices; its length of 6 is given
    // because the text starts with zero bytes. Accessors, views and nodes are counted from 0 in
    // the messages, but meshes and vertices from 1, so index 1 is "vertex 2".
    const Case cases[] = {
        {"an accessor past its view",
         GltfText(TRIANGLE, R"([{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3"}])", VIEW, primitive),
         "accessor 0 reaches past its buffer view"},
        {"an accessor offset past its view",
         GltfText(TRIANGLE, R"([{"bufferView":0,"byteOffset":40,"componentType":5126,"count":1,"type":"VEC3"}])", VIEW,
                  primitive),
         "accessor 0 reaches past its buffer view"},
        {"a view past its buffer",
         GltfText(TRIANGLE, POSITIONS, R"([{"buffer":0,"byteOffset":8,"byteLength":36}])", primitive),
         "buffer view 0 reaches past its buffer"},
        {"a stride shorter than an element",
         GltfText(TRIANGLE, POSITIONS, R"([{"buffer":0,"byteLength":36,"byteStride":4}])", primitive),
         "buffer view 0 has a stride shorter than the elements of accessor 0"},
        {"an index past the vertices",
         GltfText(TRIANGLE + std::string("\0\0\1\0\7\0", 6),
                  R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},)"
                  R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}])",
                  R"([{"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6}])",
                  R"({"attributes":{"POSITION":0},"indices":1})"),
         "a face of mesh 1 names a vertex that does not exist"},
        {"positions that are not floats",
         GltfText(TRIANGLE, R"([{"bufferView":0,"componentType":5121,"count":3,"type":"VEC3"}])", VIEW, primitive),
         "the positions of mesh 1 are not three floats"},
        {"a node that is its own child",
         GltfText(TRIANGLE, POSITIONS, VIEW, primitive, R"([{"mesh":0,"children":[0]}])"), "node 0 is reached twice"},
        {"a vertex at infinity", GltfText(Floats({0, 0, 0, INFINITY, 0, 0, 0, 1, 0}), POSITIONS, VIEW, primitive),
         "vertex 2 of mesh 1 is not a finite point"},
        {"a node beyond the nodes", GltfText(TRIANGLE, POSITIONS, VIEW, primitive, R"([{"mesh":0,"children":[5]}])"),
         "node 5 does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceMesh mesh;
        std::string reason;
        EXPECT_FALSE(zmdtool::ReadGltfBytes(c.text, "t.gltf", mesh, reason));
        // The whole message is compared, with the name passed to the reader in front, so a refusal
        // for another reason fails the case.
        EXPECT_EQ(reason, std::string("t.gltf: ") + c.reason);
    }
}

TEST(GltfImport, NotGltfAtAllIsRefusedThroughTheProgram) {
    const fs::path folder = FreshFolder("gltf-not");
    WriteTestFile(folder / "x.glb", "glTF\x02\0\0\0 not really");
    const ProgramResult r = RunProgram(folder, ZMDTOOL_PROGRAM, {"import", "x.glb", "OUT.ZMD"});
    EXPECT_EQ(r.status, 1);
    // rfind from position 0 finds the text only at the very start; the reason after the file name
    // is left open.
    EXPECT_EQ(r.err.rfind("zmdtool: x.glb: ", 0), 0u) << r.err;
    // The input is the one file left: a refused import leaves no OUT.ZMD behind, not even a
    // partial one.
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"x.glb"});
}

}  // namespace
