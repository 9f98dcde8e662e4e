/*
 * Tests how the view checks a chosen target folder and which system kind it reads from a settings
 * file there. CheckTargetFolder rewrites the folder it is given, so each case checks both the flag
 * and the text left behind. IdentifySystemKind reads the [SYSTEM] section, either its MAKER value
 * or the first TitleKeywords entry found in its TITLE.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/tovrin_view.h"
#include "test_support.h"

namespace {

// Each test gets its own temporary folder and view, so keywords set in one test do not reach the
// next.
class TargetCheckTest : public ::testing::Test {
protected:
    TempFolder root;
    CTovrinView view;
};

TEST_F(TargetCheckTest, FolderFormsAndCompletion)
{
    std::string sys = root / "SYS";
    MakeFolder(sys);
    WriteBytes(sys + "\\corvik1.ini", "[SYSTEM]\r\n");
    MakeFolder(root / "EMPTY");

    struct Case {
        std::string folder, name;
        bool result;
        std::string completed;
    } cases[] = {
        {sys + "\\", "corvik1.ini", 1, sys + "\\"},
        {sys, "corvik1.ini", 1, sys + "\\"},
        {sys, "CORVIK1.INI", 1, sys + "\\"},       // names compare without case
        {sys, "dremola1.ini", 0, sys + "\\:\\"},   // folder there, file missing
        {root / "EMPTY\\", "corvik1.ini", 0, root / "EMPTY\\\\:\\"},
        {root / "NOSUCH", "corvik1.ini", 0, root / "NOSUCH:\\"},   // folder missing
        {root / "NOSUCH\\", "corvik1.ini", 0, root / "NOSUCH\\:\\"},
        {"", "corvik1.ini", 0, ":\\"},
    };
    // A found file leaves the folder ending in one backslash; a failure leaves text ending in
    // ":\", pinned exactly case by case.
    for (auto& c : cases) {
        SCOPED_TRACE(c.folder + " + " + c.name);
        std::string folder = c.folder;
        EXPECT_EQ(c.result, view.CheckTargetFolder(folder, c.name));
        EXPECT_EQ(c.completed, folder);
    }
}

TEST_F(TargetCheckTest, ProbeLeavesAMissingFolderUnchanged)
{
    std::string folder = root / "NOSUCH";
    // Unlike CheckTargetFolder, a failed probe appends nothing to the folder.
    EXPECT_FALSE(view.ProbeSettingsFile(folder, "corvik1.ini"));
    EXPECT_EQ(root / "NOSUCH", folder);
}

TEST_F(TargetCheckTest, BareDriveLetterMeansTheDriveRoot)
{
    // A settings file in the root of drive C: (the test prefix's own drive), under a name of its own.
    std::string name = "tovrin-root-" + std::to_string(GetCurrentProcessId()) + ".ini";
    WriteBytes("C:\\" + name, "[SYSTEM]\r\n");
    // A lone letter in either case becomes that drive's root, and the letter keeps its case.
    std::string folder = "C";
    EXPECT_TRUE(view.CheckTargetFolder(folder, name));
    EXPECT_EQ("C:\\", folder);
    folder = "c";
    EXPECT_TRUE(view.CheckTargetFolder(folder, name));
    EXPECT_EQ("c:\\", folder);
    // The file lies outside the temporary folder, so it is deleted here.
    DeleteFileA(("C:\\" + name).c_str());
}

TEST_F(TargetCheckTest, DremolaSystemsByMaker)
{
    // MAKER=1, with a blank before the digit or anything after it, or no MAKER at all gives kind
    // 0; any other value gives 99.
    struct Case {
        const char* name;
        const char* content;
        int kind;
    } cases[] = {
        {"dremola1.ini", "[SYSTEM]\r\nMAKER=1\r\n", 0},  {"DREMOLA1.INI", "[SYSTEM]\r\nMAKER= 1x\r\n", 0},
        {"Dremola1.ini", "[SYSTEM]\r\nTITLE=x\r\n", 0},   // no MAKER reads as 1
        {"dremola1.ini", "[SYSTEM]\r\nMAKER=2\r\n", 99}, {"dremola1.ini", "[SYSTEM]\r\nMAKER=メーカー\r\n", 99},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.content);
        WriteBytes(root / c.name, c.content);
        EXPECT_EQ(c.kind, view.IdentifySystemKind(root.path(), c.name));
        RemoveTree(root / c.name);
    }
}

TEST_F(TargetCheckTest, KindIsTheFirstKeywordFoundInTheTitle)
{
    // Keyword i + 1 in the list gives kind i + 1, e.g. "KW7表" at index 6 gives 7.
    for (int i = 0; i < 15; ++i)
        view.TitleKeywords[i] = "KW" + std::to_string(i + 1) + "表";
    struct Case {
        std::string title;
        int kind;
    } cases[] = {
        {"建築設備積算 KW1表 8.0S", 1},
        {"KW4表 and KW2表", 2},   // list order, not position in the title
        {"ends with KW15表", 15},
        {"nothing here", -1},
        {std::string(300, 'x') + "KW7表", 7},   // a long title is read whole
        {"kw1表", -1},                          // case-sensitive
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.title);
        WriteBytes(root / "corvik1.ini", "[SYSTEM]\r\nTITLE=" + c.title + "\r\n");
        EXPECT_EQ(c.kind, view.IdentifySystemKind(root.path(), "corvik1.ini"));
    }
}

TEST_F(TargetCheckTest, EmptyKeywordAndMissingTitle)
{
    view.TitleKeywords[0] = "ONE";
    view.TitleKeywords[1] = "TWO";
    view.TitleKeywords[2] = "";   // plan line 30 empty: matches every title
    view.TitleKeywords[3] = "FOUR";
    WriteBytes(root / "corvik1.ini", "[SYSTEM]\r\nTITLE=FOUR\r\n");
    // The empty third keyword matches before FOUR is reached, and it still gives 3 when the file
    // has no TITLE.
    EXPECT_EQ(3, view.IdentifySystemKind(root.path(), "corvik1.ini"));
    WriteBytes(root / "corvik1.ini", "[SYSTEM]\r\nMAKER=1\r\n");
    EXPECT_EQ(3, view.IdentifySystemKind(root.path(), "corvik1.ini"));

    for (auto& k : view.TitleKeywords)
        k = "KEY";
    EXPECT_EQ(kNoSystemKind, view.IdentifySystemKind(root.path(), "corvik1.ini"));
}

TEST_F(TargetCheckTest, KeywordMatchesWholeCharactersOnly)
{
    // ア is 83 41: its trail byte is the letter A, which must not match a keyword "A".
    for (auto& k : view.TitleKeywords)
        k = "\x01";
    // The filler keeps every slot non-empty, because an empty keyword matches any title.
    view.TitleKeywords[0] = "A";
    view.TitleKeywords[1] = "ア";
    WriteBytes(root / "tessun1.ini", "[SYSTEM]\r\nTITLE=システムア\r\n");
    EXPECT_EQ(2, view.IdentifySystemKind(root.path(), "tessun1.ini"));
}

}   // namespace
