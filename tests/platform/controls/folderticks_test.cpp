/*
 * Checks which paths count as covered by a ticked folder above them, and that ticks keep the text
 * and order in which they were added. Nothing is created on disk, so the paths are only strings
 * here. The second test takes one object through a sequence, so its later expectations depend on
 * the calls before them.
 */
#include "platform/controls/folderticks.h"

#include <gtest/gtest.h>

TEST(FolderTicks, CoverageFollowsTheSubfolderSwitch)
{
    FolderTicks ticks;
    ticks.add("/data/Photos/");
    ticks.add("/");
    // A root tick left behind would cover "/data" in the last case.
    ticks.remove("/");
    struct Case
    {
        const char *path;
        bool isFile, subfolders, covered;
    };
    const Case cases[] = {
        {"/data/Photos", false, true, false},          // its own tick, not a folder's
        {"/data/Photos/a.jpg", true, true, true},
        {"/data/Photos/2020/b.jpg", true, true, true},
        {"/data/Photos/2020", false, true, true},
        {"/data/Photos/a.jpg", true, false, true},      // its own folder's file
        {"/data/Photos/2020", false, false, false},     // a subfolder needs the switch
        {"/data/Photos/2020/b.jpg", true, false, false},
        {"/data/photos/a.jpg", true, true, false},      // case counts
        {"/data/PhotosOld/a.jpg", true, true, false},   // a name that only begins alike
        {"/data", false, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ticks.coveredByFolder(c.path, c.isFile, c.subfolders), c.covered)
            << c.path << " files " << c.isFile << " subfolders " << c.subfolders;
}

TEST(FolderTicks, TicksKeepTheirTextsAndOrder)
{
    FolderTicks ticks;
    EXPECT_TRUE(ticks.add("/b/"));
    EXPECT_TRUE(ticks.add("/a/x"));
    // Same path as "/b/", so it is refused and the first spelling stays.
    EXPECT_FALSE(ticks.add("/b"));
    EXPECT_FALSE(ticks.add(""));
    EXPECT_TRUE(ticks.add("relative"));
    EXPECT_TRUE(ticks.add("/a"));
    EXPECT_EQ(ticks.texts(), (QStringList{"/b/", "/a/x", "relative", "/a"}));
    EXPECT_TRUE(ticks.contains("/b/./"));
    // The root takes in even the text without a leading slash.
    EXPECT_EQ(ticks.atOrBelow("/"), (QStringList{"/b/", "/a/x", "relative", "/a"}));
    EXPECT_EQ(ticks.atOrBelow("/a/"), (QStringList{"/a/x", "/a"}));
    EXPECT_EQ(ticks.atOrBelow("/a/x"), QStringList{"/a/x"});
    EXPECT_TRUE(ticks.atOrBelow("/c").isEmpty());

    // Removal goes by path, not by text: "/b" takes out "/b/".
    EXPECT_TRUE(ticks.remove("/b"));
    EXPECT_FALSE(ticks.remove("/b"));
    EXPECT_EQ(ticks.texts(), (QStringList{"/a/x", "relative", "/a"}));
    ticks.clear();
    EXPECT_TRUE(ticks.isEmpty());
    EXPECT_FALSE(ticks.coveredByFolder("/a/x", true, true));
}
