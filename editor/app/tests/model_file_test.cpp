#include "editor/core/model_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "files/host_replace_file.h"
#include "model/model.h"
#include "editor/core/tests/editor_fixture.h"
#include "editor/script/tests/script_runner.h"
#include "testsupport/failing_file_ops.h"

using facetine::EditorFixture;
using facetine::LoadModelFile;
using facetine::MODEL_FILE_NAME;
using facetine::SaveModelFile;
using files::FileOps;
using files::fileOps;
using model::ClearModel;
using model::CornersOf;
using model::EncodeModel;
using model::MODEL_GROUPS;
using model::MODEL_SLOTS;

namespace {

using script_runner::ReadBytes;
using script_runner::WriteBytes;
using Bytes = std::vector<uint8_t>;

void AppendU16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void AppendBits(Bytes& out, uint32_t bits) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

uint32_t BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

float FromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A test model: every slot of every polygon holds a distinct value, corner counts
// and colours run through odd values.
void FillTestModel(int count) {
    ClearModel();
    polygonCount = static_cast<int16_t>(count);
    for (int i = 0; i < count; ++i) {
        vertexCount[i] = static_cast<uint8_t>(i % 7);  // 0..6, beyond 4 too
        colour[i] = static_cast<uint8_t>(255 - i % 256);
        for (int k = 0; k < 4; ++k) {
            coordX[4 * i + k] = static_cast<float>(i) + 0.25f * k;
            coordY[4 * i + k] = -static_cast<float>(i) - 0.5f * k;
            coordZ[4 * i + k] = 1000.0f + static_cast<float>(i * 4 + k) / 3.0f;
        }
    }
}

// The file's layout built independently of the encoder: blocks at their offsets.
Bytes ExpectedFileOfModel() {
    Bytes out;
    const int n = polygonCount;
    AppendU16(out, static_cast<uint16_t>(n));
    for (int i = 0; i < n; ++i) out.push_back(vertexCount[i]);
    for (const float* block : {coordX, coordY, coordZ})
        for (int s = 0; s < 4 * n; ++s) AppendBits(out, BitsOf(block[s]));
    for (int i = 0; i < n; ++i) out.push_back(colour[i]);
    return out;
}

// The editor fixture's fresh folder, with an empty model and the file operations
// restored after each test.
class ModelFileTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        savedOps_ = fileOps;
        ClearModel();
    }
    void TearDown() override {
        fileOps = savedOps_;
        EditorFixture::TearDown();
    }
    FileOps savedOps_{};
};

TEST_F(ModelFileTest, EmptyModelIsTwoZeroBytes) {
    std::string reason;
    ASSERT_TRUE(SaveModelFile(MODEL_FILE_NAME, reason)) << reason;
    EXPECT_EQ(ReadBytes(MODEL_FILE_NAME), (Bytes{0, 0}));
    polygonCount = 5;
    ASSERT_TRUE(LoadModelFile(MODEL_FILE_NAME));
    EXPECT_EQ(polygonCount, 0);
}

// One triangle, written out by hand: count 1, corner count 3, the four X, Y, Z
// slots (the fourth, unused, holds a NaN with a payload), colour 200.
TEST_F(ModelFileTest, TriangleFileByteForByte) {
    polygonCount = 1;
    vertexCount[0] = 3;
    colour[0] = 200;
    const float xs[4] = {1.0f, -2.0f, 0.5f, FromBits(0x7FC12345)};
    const float ys[4] = {0.0f, -0.0f, 100.25f, 3.0e38f};
    const float zs[4] = {-1.0f, 2.0f, 1.0e-40f, -7.0f};
    for (int k = 0; k < 4; ++k) {
        coordX[k] = xs[k];
        coordY[k] = ys[k];
        coordZ[k] = zs[k];
    }
    const Bytes expected = {
        0x01, 0x00, 0x03, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F, 0x45, 0x23, 0xC1,
        0x7F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x80, 0xC8, 0x42, 0xE6, 0xB1, 0x61, 0x7F, 0x00,
        0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0x40, 0xC2, 0x16, 0x01, 0x00, 0x00, 0x00, 0xE0, 0xC0, 0xC8,
    };
    ASSERT_EQ(EncodeModel(), expected);
    std::string reason;
    ASSERT_TRUE(SaveModelFile(MODEL_FILE_NAME, reason)) << reason;
    EXPECT_EQ(ReadBytes(MODEL_FILE_NAME), expected);

    ClearModel();
    ASSERT_TRUE(LoadModelFile(MODEL_FILE_NAME));
    EXPECT_EQ(polygonCount, 1);
    EXPECT_EQ(vertexCount[0], 3);
    EXPECT_EQ(colour[0], 200);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(BitsOf(coordX[k]), BitsOf(xs[k])) << k;
        EXPECT_EQ(BitsOf(coordY[k]), BitsOf(ys[k])) << k;
        EXPECT_EQ(BitsOf(coordZ[k]), BitsOf(zs[k])) << k;
    }
}

// Whole models of several sizes survive a save and a load bit for bit, the file
// laid out block by block; 1000 polygons make 50002 bytes.
TEST_F(ModelFileTest, RoundTripBitForBit) {
    for (int count : {1, 2, 7, 333, 999, 1000}) {
        FillTestModel(count);
        const Bytes expected = ExpectedFileOfModel();
        ASSERT_EQ(expected.size(), 2u + 50u * count);
        std::string reason;
        ASSERT_TRUE(SaveModelFile(MODEL_FILE_NAME, reason)) << reason;
        EXPECT_EQ(ReadBytes(MODEL_FILE_NAME), expected) << count;

        ClearModel();
        ASSERT_TRUE(LoadModelFile(MODEL_FILE_NAME));
        EXPECT_EQ(EncodeModel(), expected) << count;
    }
    EXPECT_EQ(ReadBytes(MODEL_FILE_NAME).size(), 50002u);
}

TEST_F(ModelFileTest, MissingFileLeavesTheModelAlone) {
    FillTestModel(3);
    const Bytes before = EncodeModel();
    EXPECT_FALSE(LoadModelFile(MODEL_FILE_NAME));
    LoadModel();
    EXPECT_EQ(EncodeModel(), before);
}

struct OddFile {
    const char* name;
    int16_t announced;    // the count the file states
    int polygonsPresent;  // polygons the file has bytes for (its own layout)
    size_t cut;           // 0: whole; otherwise the file is cut to this many bytes
    int16_t expectedCount;
};

// Files that depart from the format: negative counts, counts above 1000, short and
// long files. Every block is read from the offset the file's own count gives it, as
// far as the file reaches; nothing lands beyond the storage.
TEST_F(ModelFileTest, OddFilesLoadWhatFits) {
    const OddFile cases[] = {
        {"negative count", -5, 0, 0, 0},
        {"count -32768", -32768, 0, 0, 0},
        {"count 1001", 1001, 1001, 0, 1000},
        {"count 32767", 32767, 1200, 0, 1000},
        {"short: ends in the X block", 10, 10, 2 + 10 + 40, 10},
        {"short: half a float", 4, 4, 2 + 4 + 6, 4},
        {"short: only the count", 6, 0, 2, 6},
        {"long: trailing bytes", 3, 3, 0, 3},
    };
    for (const OddFile& c : cases) {
        // File bytes: count, then blocks laid out for the announced count, with
        // values that name their block and slot.
        const size_t n = c.announced > 0 ? static_cast<size_t>(c.announced) : 0;
        Bytes file(2 + 50 * n, 0);
        std::memcpy(file.data(), &c.announced, 2);
        for (int i = 0; i < c.polygonsPresent; ++i) {
            file[2 + i] = static_cast<uint8_t>(i * 3 + 1);
            file[2 + 49 * n + i] = static_cast<uint8_t>(i * 5 + 2);
            for (int s = 0; s < 4; ++s)
                for (int block = 0; block < 3; ++block) {
                    const float v = static_cast<float>(block * 100000 + i * 4 + s);
                    std::memcpy(&file[2 + n + block * 16 * n + 4 * (4 * i + s)], &v, 4);
                }
        }
        if (std::string(c.name).rfind("long", 0) == 0) file.insert(file.end(), {9, 9, 9, 9, 9});
        if (c.cut) file.resize(c.cut);
        WriteBytes(MODEL_FILE_NAME, file);

        ClearModel();
        ASSERT_TRUE(LoadModelFile(MODEL_FILE_NAME)) << c.name;
        EXPECT_EQ(polygonCount, c.expectedCount) << c.name;
        // Each byte of storage holds the file's byte at the block offset, or stays 0
        // (cleared storage) where the file does not reach.
        const int loaded = c.expectedCount;
        auto fileByte = [&](size_t offset) -> uint8_t { return offset < file.size() ? file[offset] : 0; };
        int wrong = 0;
        for (int i = 0; i < MODEL_GROUPS; ++i) {
            const bool in = i < loaded;
            if (vertexCount[i] != (in ? fileByte(2 + i) : 0)) ++wrong;
            if (colour[i] != (in ? fileByte(2 + 49 * n + i) : 0)) ++wrong;
        }
        const float* blocks[3] = {coordX, coordY, coordZ};
        for (int block = 0; block < 3; ++block)
            for (int s = 0; s < MODEL_SLOTS; ++s)
                for (int b = 0; b < 4; ++b) {
                    const uint8_t stored = reinterpret_cast<const uint8_t*>(blocks[block] + s)[b];
                    const bool in = s < 4 * loaded;
                    const uint8_t expected = in ? fileByte(2 + n + block * 16 * n + 4 * size_t(s) + b) : 0;
                    if (stored != expected) ++wrong;
                }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

// A corner count above 4 is kept as loaded and saved back unchanged; loops bound
// themselves to the four slots.
TEST_F(ModelFileTest, LargeCornerCountsStay) {
    FillTestModel(2);
    vertexCount[0] = 200;
    vertexCount[1] = 5;
    const Bytes saved = EncodeModel();
    WriteBytes(MODEL_FILE_NAME, saved);
    ClearModel();
    ASSERT_TRUE(LoadModelFile(MODEL_FILE_NAME));
    EXPECT_EQ(vertexCount[0], 200);
    EXPECT_EQ(CornersOf(0), 4);
    EXPECT_EQ(EncodeModel(), saved);
}

// ---- Failed saves: the old file stays as it was, no temporary file is left,
// and SaveModel reports one line on standard error.

TEST_F(ModelFileTest, FailedSaveKeepsTheOldFile) {
    struct FailCase {
        const char* name;
        void (*inject)(FileOps&);
        const char* reasonStart;
    };
    const FailCase cases[] = {
        {"create", failing_file_ops::FailCreate, "cannot replace FACETINE.ZMD: Permission denied"},
        {"write", failing_file_ops::FailWrite, "cannot write FACETINE.ZMD: No space left on device"},
        {"sync", failing_file_ops::FailSync, "cannot write FACETINE.ZMD: Input/output error"},
        {"close", failing_file_ops::FailClose, "cannot write FACETINE.ZMD: Input/output error"},
        {"rename", failing_file_ops::FailRename, "cannot replace FACETINE.ZMD: Invalid cross-device link"},
    };
    FillTestModel(5);
    const Bytes old = EncodeModel();
    WriteBytes(MODEL_FILE_NAME, old);
    LoadModel();  // the file the editor started on
    FillTestModel(900);
    for (const FailCase& c : cases) {
        fileOps = savedOps_;
        c.inject(fileOps);
        testing::internal::CaptureStderr();
        SaveModel();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, std::string("FACETINE.ZMD NOT SAVED: ") + c.reasonStart + "\n") << c.name;
        EXPECT_EQ(ReadBytes(MODEL_FILE_NAME), old) << c.name;
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 1) << c.name << ": a temporary file was left behind";
    }
    // With the calls working again the same save goes through and says nothing.
    fileOps = savedOps_;
    testing::internal::CaptureStderr();
    SaveModel();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ReadBytes(MODEL_FILE_NAME), ExpectedFileOfModel());
}

// A stale temporary file from an interrupted save neither blocks a save nor is
// mistaken for the model.
TEST_F(ModelFileTest, StaleTemporaryFileIsPassedBy) {
    WriteBytes("FACETINE.ZMD.tmp", Bytes{1, 2, 3});
    FillTestModel(4);
    std::string reason;
    ASSERT_TRUE(SaveModelFile(MODEL_FILE_NAME, reason)) << reason;
    EXPECT_EQ(ReadBytes(MODEL_FILE_NAME), ExpectedFileOfModel());
    EXPECT_EQ(ReadBytes("FACETINE.ZMD.tmp"), (Bytes{1, 2, 3}));
    EXPECT_FALSE(std::filesystem::exists("FACETINE.ZMD.tmp1"));
}

TEST_F(ModelFileTest, SaveKeepsTheOldFilesPermissions) {
    WriteBytes(MODEL_FILE_NAME, Bytes{0, 0});
    std::filesystem::permissions(MODEL_FILE_NAME, std::filesystem::perms(0640));
    LoadModel();
    FillTestModel(2);
    SaveModel();
    EXPECT_EQ(std::filesystem::status(MODEL_FILE_NAME).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(ReadBytes(MODEL_FILE_NAME), ExpectedFileOfModel());
}

}  // namespace
