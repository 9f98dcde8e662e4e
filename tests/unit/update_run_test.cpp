#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/plan.h"
#include "app/tovrin_view.h"
#include "framework/profile.h"
#include "message_box_user.h"
#include "test_support.h"
#include "update/update_run.h"

namespace {

using Seen = std::vector<std::string>;
const char* const kSuccess = "確認: システムは正常に更新されました。";

std::string Key(const std::string& ini, const char* key, const char* section = "SYSTEM")
{
    return ReadProfileText(ini, section, key, "<none>");
}

class UpdateRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sys = root / "SYS\\";
        MakeInstalledSystem(sys, "corvik1.ini");
        medium = root / "MEDIUM\\";
        MakeFolder(medium);
        SourceDir = medium;
        view.TargetFolder = sys;
        view.SettingsFileName = "corvik1.ini";
        for (auto& k : view.TitleKeywords)
            k = "未使用";
        view.TitleKeywords[0] = "建築設備積算";
        view.MasterAdjustFlag = "0";
    }

    void MakeInstalledSystem(const std::string& folder, const std::string& settingsName)
    {
        MakeFolder(folder);
        MakeFolder(folder + "bmp");
        WriteBytes(folder + "bmp\\LAYER2L.BMP", "BM");
        WriteBytes(folder + "cv2menu.ini", "");
        WriteBytes(folder + settingsName,
                   "[SYSTEM]\r\nTITLE=建築設備積算 8.0S 表示 8.0S\r\nVERSION=1.00\r\n[DIR]\r\nMASTER=" +
                       root.path() + "MST\\\r\n");
    }

    void AddEntry(int disk, int kind, const std::string& name, const std::string& dest)
    {
        view.Entries.push_back(PlanEntry{disk, kind, name, dest});
    }

public:
    TempFolder root;
    CTovrinView view;
    std::string sys, medium;
};

TEST_F(UpdateRunTest, SingleFilesAreCopiedAndTheSettingsFileStamped)
{
    // A read-only file on the medium becomes a normal file with the medium's time stamp.
    WriteBytes(medium + "表示.TXT", "手引き\r\n");
    FILETIME stamp{0x2E6E2D7Eu, 0x01C08D96u};
    HANDLE h = CreateFileA((medium + "表示.TXT").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    SetFileTime(h, nullptr, nullptr, &stamp);
    CloseHandle(h);
    SetFileAttributesA((medium + "表示.TXT").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    // A single file goes to destination + file name: its destination ends in a backslash.
    AddEntry(1, 2, "表示.TXT", "doc表\\");
    view.NewVersion = "9.1S";
    view.SystemCategory = "2";

    MessageBoxUser user;
    EXPECT_EQ(RunResult::Completed, view.UpdateRun());
    EXPECT_EQ(Seen{kSuccess}, user.Seen());

    std::string copied = sys + "doc表\\表示.TXT";
    EXPECT_EQ("手引き\r\n", ReadBytes(copied));
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(copied.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(0u, data.dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(0, CompareFileTime(&stamp, &data.ftLastWriteTime));

    std::string ini = sys + "corvik1.ini";
    EXPECT_EQ("令和", Key(ini, "GENGOU"));
    EXPECT_EQ("建築設備積算 9.1S 表示 9.1S", Key(ini, "TITLE"));
    EXPECT_EQ("1.00", Key(ini, "VERSION"));   // only a START entry stamps the version
    EXPECT_EQ("1", Key(ini, "種別水道"));
    EXPECT_EQ("<none>", Key(ini, "種別電気"));
    EXPECT_EQ(1, view.SystemKind);
}

// Each refusal on a fresh installed system: nothing is installed or stamped.
struct Refusal {
    const char* what;
    std::function<void(UpdateRunTest&)> arrange;
    const char* message;
};
const char* const kFolderWrong = "エラー: ｲﾝｽﾄｰﾙ先ﾌｫﾙﾀﾞが正しくないと思われます。";
const char* const kNotThisVersion = "エラー: このバージョンへの更新はできません。";

void PrintTo(const Refusal& refusal, std::ostream* os) { *os << refusal.what; }

class UpdateRunRefusalTest : public UpdateRunTest, public ::testing::WithParamInterface<Refusal> {
};

TEST_P(UpdateRunRefusalTest, GoesBackToTheTargetPage)
{
    GetParam().arrange(*this);
    AddEntry(1, 2, "X.TXT", "");
    WriteBytes(medium + "X.TXT", "x");
    MessageBoxUser user;
    EXPECT_EQ(RunResult::Refused, view.UpdateRun());
    EXPECT_EQ(Seen{GetParam().message}, user.Seen());
    EXPECT_FALSE(PathExists(sys + "X.TXT"));
    EXPECT_EQ("<none>", Key(sys + "corvik1.ini", "GENGOU"));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, UpdateRunRefusalTest,
    ::testing::Values(
        Refusal{"NoSettingsFile", [](UpdateRunTest& t) { t.view.TargetFolder = t.root / "MEDIUM"; }, kFolderWrong},
        Refusal{"NoLayerBitmap", [](UpdateRunTest& t) { DeleteFileA((t.sys + "bmp\\LAYER2L.BMP").c_str()); },
                kNotThisVersion},
        Refusal{"UnknownSystem", [](UpdateRunTest& t) { t.view.TitleKeywords[0] = "別システム"; }, kNotThisVersion}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.what); });

TEST_F(UpdateRunTest, NullSettingsNameIsPickedAfreshOnEveryRun)
{
    std::string dremola = root / "DREMOLA\\";
    MakeInstalledSystem(dremola, "dremola1.ini");
    view.SettingsFileName = "NULL";
    view.TargetFolder = dremola;
    {
        MessageBoxUser user;
        EXPECT_EQ(RunResult::Completed, view.UpdateRun());
        EXPECT_EQ(Seen{kSuccess}, user.Seen());
    }
    EXPECT_EQ("dremola1.ini", view.SettingsFileName);
    EXPECT_EQ(0, view.SystemKind);              // MAKER missing reads as 1
    EXPECT_EQ("令和", Key(dremola + "dremola1.ini", "GENGOU"));

    view.TargetFolder = sys;                    // a later run on a corvik1.ini system
    {
        MessageBoxUser user;
        EXPECT_EQ(RunResult::Completed, view.UpdateRun());
    }
    EXPECT_EQ("corvik1.ini", view.SettingsFileName);
    EXPECT_EQ("令和", Key(sys + "corvik1.ini", "GENGOU"));
}

TEST_F(UpdateRunTest, FailedCopyEndsTheRunWithItsMessage)
{
    AddEntry(1, 2, "MISSING.DAT", "");
    MessageBoxUser user;
    EXPECT_EQ(RunResult::EndedPartly, view.UpdateRun());
    // The installed files check appended a second backslash (no formater.exe): the path shows it.
    EXPECT_EQ(Seen{"確認: " + sys + "\\MISSING.DATの更新に失敗しました。"}, user.Seen());
    EXPECT_EQ("<none>", Key(sys + "corvik1.ini", "GENGOU"));
}

TEST_F(UpdateRunTest, FailedConversionsWarnAndTheRunStillSucceeds)
{
    // A folder where the work file should go: no master can be rewritten.
    std::string masters = root / "MST\\1\\";
    MakeFolder(root / "MST");
    MakeFolder(masters);
    std::string record = "400400000107 A" + std::string(172, 'x');   // 186 bytes
    WriteBytes(masters + "zai001-3.mst", record + "\r\n");
    MakeFolder(masters + "temp.mst");
    view.MasterAdjustFlag = "1";

    {
        MessageBoxUser user;
        EXPECT_EQ(RunResult::Completed, view.UpdateRun());
        EXPECT_EQ((Seen{"確認: 材料ｻｲｽﾞ変換が正常に更新されませんでした。",
                        "確認: 材料ﾀｲﾌﾟ変換が正常に更新されませんでした。", kSuccess}),
                  user.Seen());
    }
    EXPECT_EQ(record + "\r\n", ReadBytes(masters + "zai001-3.mst"));

    RemoveTree(masters + "temp.mst");
    MessageBoxUser again;
    EXPECT_EQ(RunResult::Completed, view.UpdateRun());
    EXPECT_EQ(Seen{kSuccess}, again.Seen());
    std::string converted = record.substr(0, 13) + "Z" + record.substr(14, 66 - 14) + record.substr(67);
    EXPECT_EQ(converted + "\r\n", ReadBytes(masters + "zai001-3.mst"));
}

// Disk swaps behind drive A:, a removable drive: the user answers a prompt too early once, then
// inserts the disk; at disk 3 the user cancels.
TEST_F(UpdateRunTest, DiskPromptsOnTheFloppyDrive)
{
    ASSERT_EQ(UINT(DRIVE_REMOVABLE), GetDriveTypeA("A:\\"));
    const std::string tag = "T" + std::to_string(GetCurrentProcessId());
    auto insert = [&](int disk) {
        for (int d = 1; d <= 3; ++d)
            DeleteFileA(("A:\\" + tag + "-" + std::to_string(d) + ".DAT").c_str());
        WriteBytes("A:\\" + tag + "-" + std::to_string(disk) + ".DAT", "disk " + std::to_string(disk));
    };
    insert(1);
    SourceDir = "A:";
    for (int disk : {1, 2, 2, 3})
        AddEntry(disk, 2, tag + "-" + std::to_string(disk) + ".DAT", "");

    int disk2Prompts = 0;
    MessageBoxUser user([&](const std::string&, const std::string& text) {
        if (text.rfind("2 枚目", 0) == 0 && ++disk2Prompts == 2)
            insert(2);
        return text.rfind("3 枚目", 0) == 0 ? IDCANCEL : IDOK;
    });
    EXPECT_EQ(RunResult::EndedPartly, view.UpdateRun());
    insert(0);
    const std::string prompt2 = "確認: 2 枚目のｱｯﾌﾟﾃﾞｲﾄFDをｾｯﾄしてください。";
    EXPECT_EQ((Seen{prompt2, prompt2, "確認: 3 枚目のｱｯﾌﾟﾃﾞｲﾄFDをｾｯﾄしてください。",
                    "確認: ｱｯﾌﾟﾃﾞｲﾄを取消しました。"}),
              user.Seen());
    EXPECT_EQ("disk 1", ReadBytes(sys + tag + "-1.DAT"));
    EXPECT_EQ("disk 2", ReadBytes(sys + tag + "-2.DAT"));
    EXPECT_FALSE(PathExists(sys + tag + "-3.DAT"));
    EXPECT_EQ("<none>", Key(sys + "corvik1.ini", "GENGOU"));
}

TEST(UpdateRunHelpers, ReplaceAllInPlace)
{
    struct Case {
        std::string text, search, replacement, out;
    } cases[] = {
        {"V 8.0S and 8.0S", "8.0S", "9.0S", "V 9.0S and 9.0S"},
        {"8.0S", "8.0S", "x8.0Sx", "x8.0Sx"},     // inserted text is not searched again
        {"8.0S8.0S", "8.0S", "", ""},
        {"none", "8.0S", "9", "none"},
        {"ア", "A", "B", "ア"},                    // ア is 83 41: no match on a trail byte
        {std::string(120, 'x') + "8.0S", "8.0S", "10.0SP", std::string(120, 'x') + "10.0SP"},
    };
    for (auto& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(c.out, ReplaceAllInPlace(t, c.search, c.replacement)) << c.text;
    }
}

TEST(UpdateRunHelpers, DriveRootAndFileNames)
{
    EXPECT_EQ("A:\\", DriveRootOf("A:"));
    EXPECT_EQ("A:\\", DriveRootOf("A:\\upd\\"));
    EXPECT_EQ("\\\\srv\\share\\", DriveRootOf("\\\\srv\\share\\upd\\"));
    EXPECT_EQ("", DriveRootOf("upd\\"));
    EXPECT_EQ("START", FileTitleOf("START"));
    EXPECT_EQ("START", FileTitleOf("sub\\START.LZH"));
    EXPECT_EQ("表", FileTitleOf("A:表.TXT"));
    EXPECT_EQ("表.TXT", FileNameOf("A:\\ソ\\表.TXT"));
}

}  // namespace
