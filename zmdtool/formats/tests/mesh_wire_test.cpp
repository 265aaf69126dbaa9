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
// counts and arrays.
constexpr size_t POSITIONS = 8 + 1 + 8;
constexpr size_t FACE_START = POSITIONS + 8 + 12 * 8;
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

}  // namespace
