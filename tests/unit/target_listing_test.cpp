/*
 * Tests ListSubfolders, which returns the folders matched by a search pattern with ".." first.
 * Files are left out, hidden and system folders are kept, and only one level is read.
 */
#include <direct.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "target/folder_listing.h"
#include "test_support.h"

namespace {

std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Converts through the ANSI code page. One wide unit per byte is enough room, and the -1 drops the
// terminator that the call counts.
std::wstring Wide(const std::string& s)
{
    std::wstring w(s.size() + 1, L'\0');
    w.resize(MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], int(w.size())) - 1);
    return w;
}

TEST(ListSubfolders, FoldersOnlyWithParentFirst)
{
    TempFolder root;
    WriteBytes(root / "a.txt", "x");
    WriteBytes(root / "表.txt", "x");
    WriteBytes(root / "NOEXT", "x");
    for (const char* name : {"sub", "hid", "sys", "ソフト", "表", "能力表", "a.b"})
        MakeFolder(root / name);
    SetFileAttributesA((root / "hid").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA((root / "sys").c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
    MakeFolder(root / "sub\\inner");   // not listed: one level only

    // A name longer than the ANSI path functions allow under this folder; 255 bytes is the
    // longest name this file system keeps.
    std::string longName(255, 'L');
    std::wstring longPath = L"\\\\?\\" + Wide(root / longName);
    ASSERT_TRUE(CreateDirectoryW(longPath.c_str(), nullptr));
    std::string longJapanese;
    for (int i = 0; i < 85; ++i)
        longJapanese += "表";
    std::wstring longJapanesePath = L"\\\\?\\" + Wide(root / longJapanese);
    ASSERT_TRUE(CreateDirectoryW(longJapanesePath.c_str(), nullptr));

    std::vector<std::string> names = ListSubfolders(root / "*.*");
    ASSERT_FALSE(names.empty());
    // Only the first place is fixed; the rest is compared sorted. No "." entry is expected.
    EXPECT_EQ("..", names[0]);
    EXPECT_EQ(Sorted({"..", "a.b", "hid", "sub", "sys", "ソフト", "表", "能力表", longName, longJapanese}),
              Sorted(names));

    // Relative to the drive's current directory, the way the page lists a folder it entered.
    char cwd[MAX_PATH];
    ASSERT_TRUE(_getcwd(cwd, sizeof cwd));
    ASSERT_EQ(0, _chdir((root / "ソフト").c_str()));
    MakeFolder(root / "ソフト\\表示");
    // "X:.\*.*" then means this drive's current directory.
    std::string drive = root.path().substr(0, 1);
    EXPECT_EQ(Sorted({"..", "表示"}), Sorted(ListSubfolders(drive + ":.\\*.*")));
    // Restores the working directory for later tests.
    ASSERT_EQ(0, _chdir(cwd));

    RemoveDirectoryW(longPath.c_str());
    RemoveDirectoryW(longJapanesePath.c_str());
}

TEST(ListSubfolders, NothingButTheParent)
{
    TempFolder root;
    MakeFolder(root / "files");
    WriteBytes(root / "files\\a.txt", "x");
    MakeFolder(root / "empty");
    for (const std::string& pattern :
         {root / "files\\*.*", root / "empty\\*.*", root / "gone\\*.*", root / "*.none", std::string("Q:\\*.*")}) {
        SCOPED_TRACE(pattern);
        // No subfolders, a missing folder, a pattern matching nothing and drive Q each give just
        // "..".
        EXPECT_EQ(std::vector<std::string>{".."}, ListSubfolders(pattern));
    }
}

TEST(ListSubfolders, MoreThanAThousandFolders)
{
    TempFolder root;
    for (int i = 0; i < 1200; ++i)
        MakeFolder(root / ("d" + std::to_string(i)));
    std::vector<std::string> names = ListSubfolders(root / "*.*");
    // 1200 folders plus "..", so the listing has no cap at a thousand entries.
    ASSERT_EQ(1201u, names.size());
    EXPECT_EQ("..", names[0]);
    std::vector<std::string> expected{".."};
    for (int i = 0; i < 1200; ++i)
        expected.push_back("d" + std::to_string(i));
    EXPECT_EQ(Sorted(expected), Sorted(names));
}

}   // namespace
