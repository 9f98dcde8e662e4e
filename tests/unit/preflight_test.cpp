// The checks before writing: files in use as Windows means it (another program holding them), the
// archive's targets, and the room that files take in whole clusters.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../lha/lha_writer.h"
#include "test_support.h"
#include "update/preflight.h"

namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Each holder is another process. A file counts as in use whenever it cannot be opened for reading
// and writing with no sharing; read-only alone does not count.
TEST(Preflight, FilesInUseAsWindowsMeansIt)
{
    TempFolder dir;
    struct Case {
        const char* what;
        DWORD access, share;   // the holder's; access 0: nobody holds the file
        bool lock, readOnly, inUse;
    } cases[] = {
        {"nobody", 0, 0, false, false, false},
        {"read-only, nobody", 0, 0, false, true, false},
        {"a reader sharing reads", GENERIC_READ, FILE_SHARE_READ, false, false, true},
        {"a writer sharing everything", GENERIC_READ | GENERIC_WRITE, kShareAll, false, false, true},
        {"a byte range locked, sharing everything", GENERIC_READ | GENERIC_WRITE, kShareAll, true, false, true},
        {"read-only, a reader sharing reads", GENERIC_READ, FILE_SHARE_READ, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "TANKA.DAT";
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteBytes(path, "data");
        if (c.readOnly)
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
        std::unique_ptr<FileHolder> holder;
        if (c.access != 0) {
            holder = std::make_unique<FileHolder>(path, c.access, c.share, 600000, c.lock);
            ASSERT_TRUE(holder->Held());
        }
        EXPECT_EQ(c.inUse ? path : std::string(), FirstFileInUse({dir / "MISSING.DAT", dir.path(), path}));
    }
    SetFileAttributesA((dir / "TANKA.DAT").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The library takes its destination as a folder whether or not it ends in a separator; so does the
// forecast of what an archive replaces. A folder ending in 表 (0x95 0x5C) has no separator yet.
TEST(Preflight, ArchiveDestinationIsAlwaysAFolder)
{
    TempFolder dir;
    lhatest::Member member;
    member.name = "TANKA.DAT";
    member.data = std::string(5000, 't');
    WriteBytes(dir / "PROG.lzh", lhatest::archive_bytes({member}));
    for (const std::string destination : {"C:\\SYS\\bin", "C:\\SYS\\bin\\", "C:\\SYS\\表"}) {
        SCOPED_TRACE(destination);
        WriteForecast forecast;
        ASSERT_TRUE(ForecastArchive(dir / "PROG.lzh", destination, forecast));
        const std::string folder = destination.back() == '\\' && destination.find("表") == std::string::npos
            ? destination
            : destination + "\\";
        EXPECT_EQ(std::vector<std::string>{folder + "TANKA.DAT"}, forecast.Targets);
        EXPECT_EQ(std::vector<uint64_t>{5000}, forecast.Sizes);
    }
}

TEST(Preflight, FilesTakeWholeClusters)
{
    EXPECT_EQ(0u, BytesOnDisk({}, 4096));
    EXPECT_EQ(0u, BytesOnDisk({0}, 4096));
    EXPECT_EQ(4096u, BytesOnDisk({1}, 4096));
    EXPECT_EQ(4096u, BytesOnDisk({4096}, 4096));
    EXPECT_EQ(4u * 4096, BytesOnDisk({100, 100, 4097}, 4096));   // 1 + 1 + 2
    EXPECT_EQ(300u * 512, BytesOnDisk(std::vector<uint64_t>(300, 100), 512));
    uint64_t freeBytes = 0, cluster = 0;
    ASSERT_TRUE(RoomOfDrive("C:\\", freeBytes, cluster));
    EXPECT_GT(freeBytes, 0u);
    EXPECT_GE(cluster, 512u);
}

}   // namespace
