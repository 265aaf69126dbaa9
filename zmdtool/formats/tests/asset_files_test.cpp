// The files the Open Asset Import Library reads through zmdtool: read as it asks,
// never past the size a file had when it was opened, and a file that shrinks
// while open reads short with zeros where its bytes were.
#include "zmdtool/formats/host_asset_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <assimp/IOStream.hpp>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "testsupport/file_tree.h"

using zmdtool::CappedAssetFiles;

namespace {

namespace fs = std::filesystem;

struct Closer {
    CappedAssetFiles* files;
    void operator()(Assimp::IOStream* stream) const { files->Close(stream); }
};
using Stream = std::unique_ptr<Assimp::IOStream, Closer>;

TEST(AssetFiles, AFileReadsAsOpenedWhateverHappensToItLater) {
    filetree::ScratchFolder box("asset-files");
    const fs::path path = box.root / "model.stl";
    filetree::WriteFile(path, "0123456789");
    CappedAssetFiles files;

    Stream grows(files.Open(path.c_str(), "rb"), Closer{&files});
    ASSERT_NE(grows, nullptr);
    filetree::WriteFile(path, "0123456789abcdef");
    EXPECT_EQ(grows->FileSize(), 10u);
    char bytes[16] = {};
    EXPECT_EQ(grows->Read(bytes, 4, 4), 2u);  // two whole items of 4 bytes: the size opened
    EXPECT_EQ(std::string(bytes, 8), "01234567");
    EXPECT_EQ(grows->Tell(), 8u);
    EXPECT_EQ(grows->Read(bytes, 1, 16), 2u);
    EXPECT_EQ(std::string(bytes, 2), "89");
    EXPECT_EQ(grows->Read(bytes, 1, 16), 0u);
    ASSERT_EQ(grows->Seek(3, aiOrigin_END), aiReturn_SUCCESS);
    EXPECT_EQ(grows->Read(bytes, 1, 16), 3u);
    EXPECT_EQ(std::string(bytes, 3), "789");
    EXPECT_EQ(grows->Seek(11, aiOrigin_SET), aiReturn_FAILURE);

    Stream shrinks(files.Open(path.c_str(), "rb"), Closer{&files});
    ASSERT_NE(shrinks, nullptr);
    filetree::WriteFile(path, "0123");
    char shortRead[16];
    std::fill(std::begin(shortRead), std::end(shortRead), 'x');
    EXPECT_EQ(shrinks->Read(shortRead, 1, 16), 4u);
    EXPECT_EQ(std::string(shortRead, 16), std::string("0123") + std::string(12, '\0'));
    EXPECT_TRUE(files.Refusals().empty());
}

TEST(AssetFiles, WhatIsNotARegularFileWithinTheLimitIsRefusedWithItsReason) {
    filetree::ScratchFolder box("asset-files-refused");
    fs::create_directory(box.root / "folder");
    CappedAssetFiles files;
    EXPECT_EQ(files.Open((box.root / "missing.mtl").c_str(), "rb"), nullptr);
    EXPECT_EQ(files.Open((box.root / "folder").c_str(), "rb"), nullptr);
    filetree::WriteFile(box.root / "model.stl", "solid");
    EXPECT_EQ(files.Open((box.root / "model.stl").c_str(), "wb"), nullptr);  // never for writing
    ASSERT_EQ(files.Refusals().size(), 2u);
    EXPECT_EQ(files.Refusals()[0],
              "cannot read " + (box.root / "missing.mtl").string() + ": No such file or directory");
    EXPECT_EQ(files.Refusals()[1], "cannot read " + (box.root / "folder").string() + ": it is a folder");
}

}  // namespace
