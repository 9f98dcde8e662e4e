// Rewriting files of the installed system through work files: a full disk, a held file or a
// refused rename leave the old file whole and no work file behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/handle.h"
#include "framework/work_file.h"
#include "test_support.h"
#include "update/safe_write.h"

namespace {

std::vector<std::string> WorkFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    UniqueFind search(FindFirstFileA((folder + "*").c_str(), &found));
    if (search) {
        do {
            if (IsWorkFileName(found.cFileName))
                names.push_back(found.cFileName);
        } while (FindNextFileA(search.get(), &found));
    }
    return names;
}

const char* const kSettings = "[SYSTEM]\r\nTITLE=建築設備積算 8.0S\r\nVERSION=1.00\r\n[DIR]\r\nMASTER=C:\\表\\\r\n";

TEST(SafeWrite, StampsReachTheFileAllTogether)
{
    TempFolder dir;
    WriteBytes(dir / "corvik1.ini", kSettings);
    ASSERT_TRUE(StampProfileFile(dir / "corvik1.ini", {{"SYSTEM", "GENGOU", "令和"}, {"SYSTEM", "種別水道", "1"}}));
    char value[64] = {};
    GetPrivateProfileStringA("SYSTEM", "GENGOU", "", value, sizeof value, (dir / "corvik1.ini").c_str());
    EXPECT_STREQ("令和", value);
    GetPrivateProfileStringA("SYSTEM", "種別水道", "", value, sizeof value, (dir / "corvik1.ini").c_str());
    EXPECT_STREQ("1", value);
    EXPECT_TRUE(WorkFilesIn(dir.path()).empty());
}

TEST(SafeWrite, HeldSettingsFileStaysWhole)
{
    TempFolder dir;
    WriteBytes(dir / "corvik1.ini", kSettings);
    // The estimating system holds its settings file open, sharing reads only.
    UniqueFile held(
        CreateFileA((dir / "corvik1.ini").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    EXPECT_FALSE(StampProfileFile(dir / "corvik1.ini", {{"SYSTEM", "GENGOU", "令和"}}));
    held.close();
    EXPECT_EQ(kSettings, ReadBytes(dir / "corvik1.ini"));
    EXPECT_TRUE(WorkFilesIn(dir.path()).empty());
}

TEST(SafeWrite, StaleWorkFilesOfThePatternAreRemovedAndNothingElse)
{
    TempFolder dir;
    const char* stale[] = {"~TVR1.TMP", "~TVR01A3.TMP", "~tvrbeef.tmp"};
    const char* kept[] = {"~TVR.TMP", "~TVR12345.TMP", "~TVRXYZ1.TMP", "lh1.tmp",
                          "keep.tmp", "~TVR01A3.TXT",  "TVR0001.TMP"};
    for (const char* name : stale)
        WriteBytes(dir / name, "old");
    for (const char* name : kept)
        WriteBytes(dir / name, "keep");
    RemoveStaleWorkFiles(dir.path());
    for (const char* name : stale)
        EXPECT_FALSE(PathExists(dir / name)) << name;
    for (const char* name : kept)
        EXPECT_TRUE(PathExists(dir / name)) << name;
}

TEST(SafeWrite, SingleFileCopyKeepsTheSourceTimeAndClearsAttributes)
{
    TempFolder dir;
    WriteBytes(dir / "src.txt", "new");
    WriteBytes(dir / "dst.txt", "old");
    FILETIME stamp{0x2E6E2D7Eu, 0x01C08D96u};
    {
        UniqueFile h(
            CreateFileA((dir / "src.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        SetFileTime(h.get(), nullptr, nullptr, &stamp);
    }
    SetFileAttributesA((dir / "src.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    ASSERT_EQ(CopyOutcome::Copied, CopyThroughWorkFile(dir / "src.txt", dir / "dst.txt"));
    EXPECT_EQ("new", ReadBytes(dir / "dst.txt"));
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA((dir / "dst.txt").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(0u, data.dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(0, CompareFileTime(&stamp, &data.ftLastWriteTime));
    EXPECT_TRUE(WorkFilesIn(dir.path()).empty());
    SetFileAttributesA((dir / "src.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Files that carry read-only, hidden or system are replaced too (Windows refuses to rename over a
// read-only file; Wine as root does not): a single file's target ends normal, a settings file keeps
// what it had.
TEST(SafeWrite, ProtectedTargetsAreReplaced)
{
    TempFolder dir;
    const DWORD protect = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    WriteBytes(dir / "src.txt", "new");
    WriteBytes(dir / "dst.txt", "old");
    WriteBytes(dir / "corvik1.ini", kSettings);
    SetFileAttributesA((dir / "dst.txt").c_str(), protect);
    SetFileAttributesA((dir / "corvik1.ini").c_str(), protect);
    ASSERT_EQ(CopyOutcome::Copied, CopyThroughWorkFile(dir / "src.txt", dir / "dst.txt"));
    ASSERT_TRUE(StampProfileFile(dir / "corvik1.ini", {{"SYSTEM", "GENGOU", "令和"}}));
    EXPECT_EQ("new", ReadBytes(dir / "dst.txt"));
    EXPECT_EQ(0u, GetFileAttributesA((dir / "dst.txt").c_str()) & protect);
    char value[64] = {};
    GetPrivateProfileStringA("SYSTEM", "GENGOU", "", value, sizeof value, (dir / "corvik1.ini").c_str());
    EXPECT_STREQ("令和", value);
    EXPECT_EQ(protect, GetFileAttributesA((dir / "corvik1.ini").c_str()) & protect);
    EXPECT_TRUE(WorkFilesIn(dir.path()).empty());
    SetFileAttributesA((dir / "corvik1.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program (a virus scanner, the search indexer) opens the target for a moment: the rename
// is tried again for about a second. A holder that stays longer makes it fail, the target whole.
TEST(SafeWrite, TargetHeldForAMomentIsWaitedFor)
{
    TempFolder dir;
    for (DWORD holdMs : {300, 3000}) {
        SCOPED_TRACE(holdMs);
        WriteBytes(dir / "dst.txt", "old");
        bool placed = false;
        {
            WorkFile work(dir.path());
            ASSERT_TRUE(work.Write("new"));
            FileHolder holder(dir / "dst.txt", GENERIC_READ, FILE_SHARE_READ, holdMs);
            ASSERT_TRUE(holder.Held());
            placed = work.PutInPlace(dir / "dst.txt");
            holder.WaitUntilDone();
        }   // a work file that did not take the target's place goes with its owner
        EXPECT_EQ(holdMs < 1000, placed);
        EXPECT_EQ(placed ? "new" : "old", ReadBytes(dir / "dst.txt"));
        EXPECT_TRUE(WorkFilesIn(dir.path()).empty());
    }
}

// A 1 MB file system of its own (tests/unit/small-disk.sh), filled to its last byte.
class SafeWriteSmallDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* mount = getenv("TOVRIN_SMALL_DISK");
        ULARGE_INTEGER total{};
        if (mount) {
            folder = "Z:" + std::string(mount) + "/";
            for (char& c : folder)
                if (c == '/')
                    c = '\\';
        }
        if (!mount || !GetDiskFreeSpaceExA(folder.c_str(), nullptr, &total, nullptr) || total.QuadPart > 4u << 20)
            GTEST_SKIP() << "needs the small disk that tests/unit/small-disk.sh mounts as root";
        folder += "sw\\";
        RemoveTree(folder);
        MakeFolder(folder);
    }
    void TearDown() override
    {
        if (!folder.empty())
            RemoveTree(folder);
    }
    // Writes a filler file until not one more byte fits.
    void Fill()
    {
        UniqueFile filler(
            CreateFileA((folder + "filler").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(filler);
        std::string block(65536, 'f');
        for (DWORD size = 65536; size > 0; size /= 2) {
            DWORD done = 0;
            while (WriteFile(filler.get(), block.data(), size, &done, nullptr) && done == size) {}
        }
    }
    std::string folder;
};

TEST_F(SafeWriteSmallDisk, StampOnAFullDiskLeavesTheSettingsFileWhole)
{
    WriteBytes(folder + "corvik1.ini", kSettings);
    Fill();
    EXPECT_FALSE(StampProfileFile(folder + "corvik1.ini",
                                  {{"SYSTEM", "GENGOU", "令和"}, {"SYSTEM", "TITLE", std::string(3000, 'T')}}));
    EXPECT_EQ(kSettings, ReadBytes(folder + "corvik1.ini"));
    EXPECT_TRUE(WorkFilesIn(folder).empty());
}

// A full disk that only the profile functions meet: the copy of a settings file of about
// 4 KB fits in the last cluster, the stamps make it longer, and the profile functions report success
// for a rewrite that the disk cut at 4,096 bytes. The copy is read back, found cut, and dropped.
TEST_F(SafeWriteSmallDisk, StampThatTheDiskCutsLeavesTheSettingsFileWhole)
{
    std::string settings = "[SYSTEM]\r\nTITLE=建築設備積算 8.0S\r\n[OPTIONS]\r\n";
    const std::string dir = "[DIR]\r\nMASTER=C:\\表\\\r\n";
    while (settings.size() < 3950)
        settings += "OPTION" + std::to_string(settings.size()) + "=" + std::string(30, 'o') + "\r\n";
    settings += "LAST=" + std::string(4080 - settings.size() - dir.size() - 7, 'l') + "\r\n" + dir;
    ASSERT_EQ(4080u, settings.size());   // one cluster; the stamps make it more
    WriteBytes(folder + "corvik1.ini", settings);
    WriteBytes(folder + "room", std::string(4096, 'r'));   // one cluster, set free after the fill
    Fill();
    DeleteFileA((folder + "room").c_str());
    EXPECT_FALSE(
        StampProfileFile(folder + "corvik1.ini",
                         {{"SYSTEM", "GENGOU", "令和"}, {"SYSTEM", "種別水道", "1"}, {"SYSTEM", "種別電気", "1"}}));
    EXPECT_EQ(settings, ReadBytes(folder + "corvik1.ini"));
    EXPECT_TRUE(WorkFilesIn(folder).empty());

    DeleteFileA((folder + "filler").c_str());
    ASSERT_TRUE(StampProfileFile(folder + "corvik1.ini", {{"SYSTEM", "GENGOU", "令和"}}));
    char value[64] = {};
    GetPrivateProfileStringA("DIR", "MASTER", "", value, sizeof value, (folder + "corvik1.ini").c_str());
    EXPECT_STREQ("C:\\表\\", value);
}

TEST_F(SafeWriteSmallDisk, CopyOnAFullDiskLeavesTheOldFileWhole)
{
    TempFolder medium;
    WriteBytes(medium / "big.dat", std::string(300000, 'n'));
    WriteBytes(folder + "big.dat", std::string(200000, 'o'));
    Fill();
    EXPECT_EQ(CopyOutcome::CopyFailed, CopyThroughWorkFile(medium / "big.dat", folder + "big.dat"));
    EXPECT_EQ(std::string(200000, 'o'), ReadBytes(folder + "big.dat"));
    EXPECT_TRUE(WorkFilesIn(folder).empty());
}

}   // namespace
