#include <gtest/gtest.h>

#include <string>

#include "app/tovrin_view.h"
#include "test_support.h"

namespace {

// Marker files of an installed system.
enum Marker { kCv2 = 1, kCv1 = 2, kFormatter = 4, kBitmap = 8, kAll = 15 };

class InstalledFilesTest : public ::testing::Test {
protected:
    TempFolder root;
    CTovrinView view;

    // A fresh system folder root + name (no trailing backslash) holding the given markers.
    std::string MakeSystem(const std::string& name, int markers)
    {
        std::string sys = root / name;
        RemoveTree(sys);
        MakeFolder(sys);
        if (markers & kCv2)
            WriteBytes(sys + "\\cv2menu.ini", "[MENU]\r\n");
        if (markers & kCv1)
            WriteBytes(sys + "\\cv1menu.ini", "[MENU]\r\n");
        if (markers & kFormatter)
            WriteBytes(sys + "\\formater.exe", "MZ");
        if (markers & kBitmap) {
            MakeFolder(sys + "\\bmp");
            WriteBytes(sys + "\\bmp\\LAYER2L.BMP", "BM");
        }
        return sys;
    }
};

TEST_F(InstalledFilesTest, SettingsNamesInAnyCase)
{
    // Only the bitmap: enough for any system but the two that need a menu file or the tool.
    std::string sys = MakeSystem("SYS", kBitmap);
    struct Case {
        const char* name;
        bool result;
    } cases[] = {
        {"corvik1.ini", 0},
        {"CORVIK1.INI", 0},
        {"Corvik1.Ini", 0},
        {"cORVIK1.iNI", 0},
        {"tessun1.ini", 0},
        {"TESSUN1.INI", 0},
        {"TesSun1.ini", 0},
        {"dremola1.ini", 1},
        {"DREMOLA1.INI", 1},
        {"other.ini", 1},
        {"", 1},
        {"corvik1.ini ", 1},
        {"xcorvik1.ini", 1},
        {"corvik1.in", 1},
        {"corvik2.ini", 1},
        {"ｃｏｒｖｉｋ１．ｉｎｉ", 1},   // full-width letters are other characters
        {"表corvik1.ini", 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = sys + "\\";
        EXPECT_EQ(c.result, view.CheckInstalledFiles(folder, c.name));
    }
}

TEST_F(InstalledFilesTest, EachMarkerMissingInTurn)
{
    struct Case {
        int markers;
        const char* name;
        bool result;
        const char* appended;   // what the check leaves behind the folder text "SYS\"
    } cases[] = {
        // A CORVIK1.INI system: a menu file or the tool, and the bitmap.
        {kAll, "corvik1.ini", 1, ""},
        {kAll & ~kCv2, "corvik1.ini", 1, ""},   // cv1menu.ini is enough
        {kAll & ~kCv1, "corvik1.ini", 1, ""},
        {kAll & ~kFormatter, "corvik1.ini", 1, "\\"},   // the formatter search appends one
        {kAll & ~kBitmap, "corvik1.ini", 0, ""},
        {kBitmap | kFormatter, "corvik1.ini", 1, "\\"},   // the menu file search appends one
        {kBitmap | kCv1, "corvik1.ini", 1, "\\"},
        {kBitmap, "corvik1.ini", 0, "\\\\"},   // the menu file and formatter searches each append one
        {kCv2 | kCv1 | kFormatter, "CORVIK1.INI", 0, ""},
        {0, "corvik1.ini", 0, "\\\\"},
        // TESSUN1.INI the same.
        {kBitmap | kCv2, "TESSUN1.INI", 1, "\\"},
        {kBitmap, "tessun1.ini", 0, "\\\\"},
        // Any other system: the bitmap alone.
        {kAll, "dremola1.ini", 1, ""},
        {kAll & ~kCv2, "dremola1.ini", 1, ""},
        {kAll & ~kCv1, "dremola1.ini", 1, ""},
        {kAll & ~kFormatter, "dremola1.ini", 1, "\\"},
        {kAll & ~kBitmap, "dremola1.ini", 0, ""},
        {kBitmap, "dremola1.ini", 1, "\\"},
        {0, "dremola1.ini", 0, "\\"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " markers " + std::to_string(c.markers));
        std::string sys = MakeSystem("SYS", c.markers);
        std::string folder = sys + "\\";
        EXPECT_EQ(c.result, view.CheckInstalledFiles(folder, c.name));
        EXPECT_EQ(sys + "\\" + c.appended, folder);
    }
}

TEST_F(InstalledFilesTest, FolderWithoutBackslash)
{
    struct Case {
        int markers;
        const char* name;
        bool result;
        const char* appended;   // behind the folder text "SYS"
    } cases[] = {
        // The menu file search looks for "SYScv2menu.ini", then appends the backslash and finds it.
        {kAll, "corvik1.ini", 1, "\\"},
        {kCv2 | kBitmap, "corvik1.ini", 1, "\\\\"},
        {kFormatter | kBitmap, "corvik1.ini", 1, "\\"},
        {kBitmap, "corvik1.ini", 0, "\\\\"},
        // The formatter search appends the backslash and finds the tool; the bitmap follows "SYS\" + "\bmp".
        {kBitmap, "dremola1.ini", 1, "\\"},
        {kBitmap | kFormatter, "dremola1.ini", 1, "\\"},
        {kFormatter, "dremola1.ini", 0, "\\"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " markers " + std::to_string(c.markers));
        std::string sys = MakeSystem("SYS", c.markers);
        std::string folder = sys;
        EXPECT_EQ(c.result, view.CheckInstalledFiles(folder, c.name));
        EXPECT_EQ(sys + c.appended, folder);
    }
}

TEST_F(InstalledFilesTest, NamesAreAppendedWithNothingInBetween)
{
    // "SYScv2menu.ini" beside the folder answers the menu file search for the folder text "SYS".
    std::string sys = MakeSystem("SYS", kBitmap);
    WriteBytes(root / "SYScv2menu.ini", "[MENU]\r\n");
    std::string folder = sys;
    EXPECT_TRUE(view.CheckInstalledFiles(folder, "corvik1.ini"));
    EXPECT_EQ(sys + "\\", folder);   // only the formatter search appended

    // Likewise "SYSformater.exe" for the formatter search; the bitmap is then found as "SYS" + "\bmp\...",
    // and the folder text leaves the check as it came.
    RemoveTree(root / "SYScv2menu.ini");
    WriteBytes(root / "SYSformater.exe", "MZ");
    folder = sys;
    EXPECT_TRUE(view.CheckInstalledFiles(folder, "dremola1.ini"));
    EXPECT_EQ(sys, folder);
}

TEST_F(InstalledFilesTest, FolderWhoseLastTrailByteIsABackslashByte)
{
    // ソ is 83 5C: the folder text ends in the byte 0x5C, yet it does not end in a backslash.
    std::string sys = MakeSystem("システムソ", kCv1 | kBitmap);
    std::string folder = sys;
    EXPECT_TRUE(view.CheckInstalledFiles(folder, "corvik1.ini"));
    EXPECT_EQ(sys + "\\\\", folder);   // the menu file and formatter searches each appended one
    // Removed here, given with its backslash: the test folder's own clean-up strips a last byte
    // 0x5C from a name.
    RemoveTree(sys + "\\");
}

TEST_F(InstalledFilesTest, MissingFolder)
{
    for (const char* name : {"corvik1.ini", "tessun1.ini", "dremola1.ini", "other.ini"}) {
        SCOPED_TRACE(name);
        for (std::string text : {root / "NOSUCH", root / "NOSUCH\\", std::string()}) {
            std::string folder = text;
            EXPECT_FALSE(view.CheckInstalledFiles(folder, name));
            EXPECT_EQ(text, folder);   // nothing is appended to a folder that is not there
        }
    }
}

TEST_F(InstalledFilesTest, SettingsNameIsOnlyRead)
{
    std::string sys = MakeSystem("SYS", kAll);
    const std::string name = "corvik1.ini";
    std::string folder = sys + "\\";
    EXPECT_TRUE(view.CheckInstalledFiles(folder, name));
    EXPECT_EQ("corvik1.ini", name);
    EXPECT_EQ(sys + "\\", folder);
}

}   // namespace
