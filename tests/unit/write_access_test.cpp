#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "update/write_access.h"

namespace {

// Which folder is checked for a file the run will write: its own, or where it does not exist yet
// the nearest one above it that does. Paths as the run builds them, with the doubled separator the
// target checks may leave and folder names ending in 表 (trail byte 0x5C).
TEST(WriteAccess, TheFolderCheckedForEachFile)
{
    TempFolder root;   // its name ends in 表ソ
    MakeFolder(root / "bin表");
    const std::string single = root.path();
    const std::string doubled = single + "\\";
    struct Case {
        std::string file, folder;
    } cases[] = {
        {single + "corvik1.ini", single},
        {doubled + "corvik1.ini", single},
        {doubled + "bin表\\NEW.TXT", single + "bin表\\"},
        {single + "doc\\README.TXT", single},         // doc\ is made by the run
        {single + "help\\sub表\\HELP.TXT", single},   // two levels to be made
        {single + "bin表\\new\\\\X.TXT", single + "bin表\\"},
        {"Q:\\NO-SUCH-DRIVE\\X.TXT", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(c.folder, ExistingFolderOf(c.file));
    }
}

TEST(WriteAccess, FoldersThatTakeNewFilesAreLeftAsTheyWere)
{
    TempFolder root;
    MakeFolder(root / "bin");
    WriteBytes(root / "bin\\OLD.TXT", "old");
    EXPECT_TRUE(FolderTakesNewFiles(root.path()));
    EXPECT_EQ("", FirstFolderRefusingWrites({root / "corvik1.ini", root / "bin\\OLD.TXT", root / "doc\\NEW.TXT"}));
    // Nothing is left behind: the work file made in each folder is removed again.
    WIN32_FIND_DATAA found;
    for (const std::string& folder : {root.path(), root / "bin\\"}) {
        HANDLE search = FindFirstFileA((folder + "~TVR*.TMP").c_str(), &found);
        EXPECT_EQ(INVALID_HANDLE_VALUE, search) << folder;
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
    }
    EXPECT_EQ("old", ReadBytes(root / "bin\\OLD.TXT"));
}

}   // namespace
