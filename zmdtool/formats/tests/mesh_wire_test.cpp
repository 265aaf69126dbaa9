// The message of the caged reader: a whole message decodes to what was sent,
// anything cut short or pointing outside its arrays is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zmdtool/formats/mesh_wire.h"

namespace {

using zmdtool::DecodeReaderOutcome;
using zmdtool::EncodeReaderOutcome;
using zmdtool::ReaderEnd;
using zmdtool::ReaderOutcome;
using zmdtool::SourceColour;
using zmdtool::SourceMesh;

ReaderOutcome Quad() {
    ReaderOutcome outcome;
    outcome.end = ReaderEnd::Read;
    SourceMesh& mesh = outcome.mesh;
    for (int v = 0; v < 4; ++v) mesh.AddVertex(v, v * 0.5, -v);
    for (const uint32_t c : {0u, 1u, 2u, 3u}) mesh.corners.push_back(c);
    mesh.EndFace(SourceColour{0.25, 0.5, 0.75, 3, true});
    mesh.warnings.push_back("a warning");
    return outcome;
}

TEST(MeshWire, EveryShorterMessageIsRefused) {
    const std::string bytes = EncodeReaderOutcome(Quad());
    ReaderOutcome back;
    ASSERT_TRUE(DecodeReaderOutcome(bytes, back));
    EXPECT_EQ(EncodeReaderOutcome(back), bytes);
    for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(DecodeReaderOutcome(bytes.substr(0, n), back)) << n;
    EXPECT_FALSE(DecodeReaderOutcome(bytes + "x", back));
}

// Where the fields lie in Quad's message: magic 8, end 1, message 8 + 0, then the
// counts and arrays (Quad's positions are floats exactly, so they travel as floats
// after their precision byte).
constexpr size_t POSITIONS = 8 + 1 + 8;
constexpr size_t FACE_START = POSITIONS + 1 + 8 + 12 * 4;
constexpr size_t CORNERS = FACE_START + 8 + 2 * 4;

TEST(MeshWire, AMeshThatDoesNotHoldTogetherIsRefused) {
    const std::string good = EncodeReaderOutcome(Quad());
    struct Change {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const Change changes[] = {
        {"a corner past the vertices", CORNERS + 8 + 3 * 4, 4},
        {"the last face past the corners", FACE_START + 8 + 4, 5},
        {"a first face not at 0", FACE_START + 8, 1},
        {"an end that does not exist", 8, 9},
    };
    for (const Change& c : changes) {
        std::string bytes = good;
        if (c.at == 8) {
            bytes[8] = static_cast<char>(c.value);
        } else {
            std::memcpy(&bytes[c.at], &c.value, 4);
        }
        ReaderOutcome back;
        EXPECT_FALSE(DecodeReaderOutcome(bytes, back)) << c.what;
    }
    ReaderOutcome back;
    std::string wrongMagic = good;
    wrongMagic[0] = 'Z';
    EXPECT_FALSE(DecodeReaderOutcome(wrongMagic, back));
}

// Positions that are not floats exactly travel as doubles and come back bit for bit;
// faces of several colours in turn come back each with its own.
TEST(MeshWire, DoublesAndColourRunsComeBackAsSent) {
    ReaderOutcome sent = Quad();
    SourceMesh& mesh = sent.mesh;
    mesh.positions[4] = 0.1;
    mesh.positions[7] = -0.0;
    const SourceColour colours[] = {{0.25, 0.5, 0.75, 3, true}, {}, {0.25, 0.5, 0.75, 4, true}};
    const uint32_t triangles[3][3] = {{0, 1, 2}, {2, 3, 0}, {1, 3, 2}};
    for (int t = 0; t < 3; ++t) {
        mesh.corners.insert(mesh.corners.end(), triangles[t], triangles[t] + 3);
        mesh.EndFace(colours[t]);
    }
    mesh.readNumber = {0, 7, 8, 20};
    const std::string bytes = EncodeReaderOutcome(sent);
    ReaderOutcome back;
    ASSERT_TRUE(DecodeReaderOutcome(bytes, back));
    ASSERT_EQ(back.mesh.positions.size(), mesh.positions.size());
    EXPECT_EQ(std::memcmp(back.mesh.positions.data(), mesh.positions.data(), mesh.positions.size() * sizeof(double)),
              0);
    EXPECT_EQ(back.mesh.corners, mesh.corners);
    EXPECT_EQ(back.mesh.faceStart, mesh.faceStart);
    EXPECT_EQ(back.mesh.readNumber, mesh.readNumber);
    // The two faces of one colour in a row share its entry.
    EXPECT_EQ(back.mesh.colourTable.size(), 3u);
    EXPECT_EQ(back.mesh.faceColour, (std::vector<uint32_t>{0, 0, 1, 2}));
    ASSERT_EQ(back.mesh.FaceCount(), 4u);
    const int16_t preferred[] = {3, 3, -1, 4};
    const bool known[] = {true, true, false, true};
    for (size_t f = 0; f < 4; ++f) {
        EXPECT_EQ(back.mesh.ColourOf(f).preferred, preferred[f]) << f;
        EXPECT_EQ(back.mesh.ColourOf(f).known, known[f]) << f;
        EXPECT_EQ(back.mesh.ColourOf(f).red, known[f] ? 0.25 : 0.0) << f;
    }
    EXPECT_EQ(EncodeReaderOutcome(back), bytes);
    for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(DecodeReaderOutcome(bytes.substr(0, n), back)) << n;
}

// Runs that cover fewer or more faces than the mesh has, or none, or that name an
// entry the colour table does not hold, are refused.
TEST(MeshWire, ColourRunsThatMissTheFacesOrTheTableAreRefused) {
    const std::string good = EncodeReaderOutcome(Quad());
    // After the corners: the count of numbers as read (none), the count of table
    // entries, one entry of 32 bytes, the count of runs, then one run: its entry
    // and its count of faces.
    constexpr size_t RUN_ENTRY = CORNERS + 8 + 4 * 4 + 8 + 8 + 32 + 8;
    constexpr size_t RUN_FACES = RUN_ENTRY + 4;
    uint32_t entry = 9, faces = 0;
    std::memcpy(&entry, &good[RUN_ENTRY], sizeof entry);
    std::memcpy(&faces, &good[RUN_FACES], sizeof faces);
    ASSERT_EQ(entry, 0u);
    ASSERT_EQ(faces, 1u);
    struct Change {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const Change changes[] = {
        {"a run of no faces", RUN_FACES, 0},
        {"a run past the faces", RUN_FACES, 2},
        {"a run of every face there could be", RUN_FACES, UINT32_MAX},
        {"an entry past the table", RUN_ENTRY, 1},
        {"an entry far past the table", RUN_ENTRY, UINT32_MAX},
    };
    for (const Change& c : changes) {
        std::string bytes = good;
        std::memcpy(&bytes[c.at], &c.value, sizeof c.value);
        ReaderOutcome back;
        EXPECT_FALSE(DecodeReaderOutcome(bytes, back)) << c.what;
    }
    std::string badPrecision = good;
    badPrecision[POSITIONS] = 5;
    ReaderOutcome back;
    EXPECT_FALSE(DecodeReaderOutcome(badPrecision, back));
}

// Every face has three corners or more, as every reader gives them: the import
// reads three of every face, so a message with a face of fewer is refused.
TEST(MeshWire, AFaceOfFewerThanThreeCornersIsRefused) {
    for (const uint32_t corners : {0u, 1u, 2u, 3u}) {
        ReaderOutcome sent = Quad();
        for (uint32_t k = 0; k < corners; ++k) sent.mesh.corners.push_back(k);
        sent.mesh.EndFace(SourceColour{});
        ReaderOutcome back;
        EXPECT_EQ(DecodeReaderOutcome(EncodeReaderOutcome(sent), back), corners == 3) << corners;
    }
}

// Numbers as read are one for every vertex, or none.
TEST(MeshWire, NumbersAsReadForOtherVerticesAreRefused) {
    for (const size_t count : {size_t(0), size_t(3), size_t(4), size_t(5)}) {
        ReaderOutcome sent = Quad();
        sent.mesh.readNumber.assign(count, 9);
        ReaderOutcome back;
        EXPECT_EQ(DecodeReaderOutcome(EncodeReaderOutcome(sent), back), count == 0 || count == 4) << count;
    }
}

// A sink that stops taking bytes (a pipe whose reader is gone) makes the writing
// fail, whether it refuses at once or after a while.
TEST(MeshWire, ASinkThatRefusesMakesTheWritingFail) {
    ReaderOutcome sent = Quad();
    // Positions past the writer's own buffer, so that they go to the sink alone.
    for (int v = 0; v < 20000; ++v) sent.mesh.AddVertex(v, 0.1 * v, -v);
    const std::string whole = EncodeReaderOutcome(sent);
    for (const size_t refuseAfter : {size_t(0), size_t(1), size_t(2)}) {
        size_t calls = 0;
        std::string taken;
        const bool written = zmdtool::WriteReaderOutcome(sent, [&](const char* p, size_t n) {
            if (calls++ == refuseAfter) return false;
            taken.append(p, n);
            return true;
        });
        EXPECT_FALSE(written) << refuseAfter;
        EXPECT_LT(taken.size(), whole.size()) << refuseAfter;
    }
    std::string pieces;
    EXPECT_TRUE(zmdtool::WriteReaderOutcome(sent, [&](const char* p, size_t n) {
        pieces.append(p, n);
        return true;
    }));
    ReaderOutcome back;
    ASSERT_TRUE(DecodeReaderOutcome(pieces, back));
    EXPECT_EQ(back.mesh.VertexCount(), sent.mesh.VertexCount());
}

}  // namespace
