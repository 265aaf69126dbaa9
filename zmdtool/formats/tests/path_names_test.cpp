/*
 * Checks two path helpers on plain strings: one gives the extension in lower case, the other the
 * folder part.
 */
#include "zmdtool/formats/path_names.h"

#include <gtest/gtest.h>

namespace {

TEST(PathNames, TheExtensionOfTheLastPartInLowerCase) {
    struct Case {
        const char* path;
        const char* extension;
    };
    // The dot in "a.b/ship" belongs to the folder, so there is no extension; "/x/.hidden" has one
    // though nothing stands before its dot.
    const Case cases[] = {
        {"ship.GLB", "glb"}, {"models/ship.gltf", "gltf"}, {"a.b/ship", ""},     {"ship", ""},
        {"ship.", ""},       {"/x/.hidden", "hidden"},     {"two.tar.Gz", "gz"},
    };
    for (const Case& c : cases) EXPECT_EQ(zmdtool::LowerExtension(c.path), c.extension) << c.path;
}

TEST(PathNames, TheFolderWithItsSlash) {
    EXPECT_EQ(zmdtool::FolderOf("models/ship.gltf"), "models/");
    EXPECT_EQ(zmdtool::FolderOf("/ship.glb"), "/");
    EXPECT_EQ(zmdtool::FolderOf("a/b/"), "a/b/");
    EXPECT_EQ(zmdtool::FolderOf("ship.glb"), "");
}

}  // namespace
