#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../lha/lha_writer.h"
#include "app/plan.h"
#include "app/switches.h"
#include "app/tovrin_view.h"
#include "framework/handle.h"
#include "framework/profile.h"
#include "message_box_user.h"
#include "test_support.h"
#include "update/update_log.h"
#include "update/update_run.h"

namespace {

using Seen = std::vector<std::string>;
const char* const kSuccess = "確認: システムは正常に更新されました。";
const char* const kIncomplete =
    "確認: 更新は完了していません。システムは一部だけ更新された状態です。\nもう一度この更新を実行してください。";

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
                   "[SYSTEM]\r\nTITLE=建築設備積算 8.0S 表示 8.0S\r\nVERSION=1.00\r\n[DIR]\r\nMASTER=" + root.path() +
                       "MST\\\r\n");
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

class UpdateRunRefusalTest : public UpdateRunTest, public ::testing::WithParamInterface<Refusal> {};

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
    EXPECT_EQ(0, view.SystemKind);   // MAKER missing reads as 1
    EXPECT_EQ("令和", Key(dremola + "dremola1.ini", "GENGOU"));

    view.TargetFolder = sys;   // a later run on a corvik1.ini system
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
    EXPECT_EQ(RunResult::EndedUntouched, view.UpdateRun());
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
    // After an answer that did not bring the file, the prompt names the file it looks for; a
    // cancel after disks 1 and 2 were installed says that the update is not complete.
    EXPECT_EQ((Seen{prompt2, prompt2 + "\n（" + tag + "-2.DAT が見つかりません）",
                    "確認: 3 枚目のｱｯﾌﾟﾃﾞｲﾄFDをｾｯﾄしてください。", "確認: ｱｯﾌﾟﾃﾞｲﾄを取消しました。", kIncomplete}),
              user.Seen());
    EXPECT_EQ("disk 1", ReadBytes(sys + tag + "-1.DAT"));
    EXPECT_EQ("disk 2", ReadBytes(sys + tag + "-2.DAT"));
    EXPECT_FALSE(PathExists(sys + tag + "-3.DAT"));
    EXPECT_EQ("<none>", Key(sys + "corvik1.ini", "GENGOU"));
}

// A medium copied onto a USB stick: one folder with every disk's files, on a removable drive that
// is not A: or B:. Every entry is installed from it without a prompt.
TEST_F(UpdateRunTest, MediumOnAnotherRemovableDriveIsAFolderMedium)
{
    ASSERT_EQ(UINT(DRIVE_REMOVABLE), GetDriveTypeA("U:\\")) << "scripts/wine-env declares drive U: removable";
    const std::string tag = "U" + std::to_string(GetCurrentProcessId());
    SourceDir = "U:";
    for (int disk : {1, 2, 3}) {
        const std::string name = tag + "-" + std::to_string(disk) + ".DAT";
        WriteBytes("U:\\" + name, "disk " + std::to_string(disk));
        AddEntry(disk, 2, name, "");
    }
    MessageBoxUser user;
    const RunResult result = view.UpdateRun();
    for (int disk : {1, 2, 3})
        DeleteFileA(("U:\\" + tag + "-" + std::to_string(disk) + ".DAT").c_str());
    EXPECT_EQ(RunResult::Completed, result);
    EXPECT_EQ(Seen{kSuccess}, user.Seen());
    for (int disk : {1, 2, 3})
        EXPECT_EQ("disk " + std::to_string(disk), ReadBytes(sys + tag + "-" + std::to_string(disk) + ".DAT"));
}

// Everything under a folder, path to bytes: "byte-identical" for a whole installed system. The
// update log TOVRIN.LOG, which records every run, is left out.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    WIN32_FIND_DATAA found;
    UniqueFind search(FindFirstFileA((folder + "*").c_str(), &found));
    if (!search)
        return files;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == ".." || name == "TOVRIN.LOG")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            for (auto& [path, bytes] : Snapshot(folder + name + "\\"))
                files[name + "\\" + path] = bytes;
        } else {
            files[name] = ReadBytes(folder + name);
        }
    } while (FindNextFileA(search.get(), &found));
    return files;
}

// The estimating system holds its settings file (read sharing only) when the update starts:
// the user is told to close it; 再試行 after it closed goes on, キャンセル touches nothing.
TEST_F(UpdateRunTest, HeldSettingsFileAsksTheUserToCloseTheSystem)
{
    WriteBytes(medium + "NEW.TXT", "new");
    AddEntry(1, 2, "NEW.TXT", "");
    const std::string settings = sys + "corvik1.ini";
    // The installed files check appended a second backslash (no formater.exe): the path shows it.
    const std::string inUse =
        "確認: " + sys + "\\corvik1.iniが使用中です。建築設備積算システムを終了してから［再試行］を押してください。";
    for (int answer : {IDCANCEL, IDRETRY}) {
        SCOPED_TRACE(answer);
        const auto before = Snapshot(sys);
        UniqueFile held(
            CreateFileA(settings.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        MessageBoxUser user([&](const std::string&, const std::string& text) {
            if (text.find("使用中") != std::string::npos && answer == IDRETRY)
                held.close();   // the user closed the estimating system
            return text.find("使用中") != std::string::npos ? answer : IDOK;
        });
        const RunResult result = view.UpdateRun();
        held.close();
        if (answer == IDCANCEL) {
            EXPECT_EQ(RunResult::EndedUntouched, result);
            EXPECT_EQ((Seen{inUse, "確認: ｱｯﾌﾟﾃﾞｲﾄを取消しました。"}), user.Seen());
            EXPECT_EQ(before, Snapshot(sys));
        } else {
            EXPECT_EQ(RunResult::Completed, result);
            EXPECT_EQ((Seen{inUse, kSuccess}), user.Seen());
            EXPECT_EQ("new", ReadBytes(sys + "NEW.TXT"));
            EXPECT_EQ("令和", Key(settings, "GENGOU"));
        }
    }
}

// A file that an archive will replace, held by the estimating system: the plan names the archive's
// destination without a final separator ("bin"), and the held member inside it is found and named.
TEST_F(UpdateRunTest, HeldArchiveMemberIsNamedBeforeAnythingIsWritten)
{
    MakeFolder(sys + "bin");
    WriteBytes(sys + "bin\\OLD.TXT", "old");
    WriteBytes(medium + "PROGRAM.lzh", lhatest::archive_bytes({{"NEW.TXT", "new"}, {"OLD.TXT", "new"}}));
    AddEntry(1, 1, "PROGRAM", "bin");
    const auto before = Snapshot(sys);
    UniqueFile held(
        CreateFileA((sys + "bin\\OLD.TXT").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    MessageBoxUser user([](const std::string&, const std::string& text) {
        return text.find("使用中") != std::string::npos ? IDCANCEL : IDOK;
    });
    EXPECT_EQ(RunResult::EndedUntouched, view.UpdateRun());
    held.close();
    // The installed files check appended a second backslash (no formater.exe): the path shows it.
    EXPECT_EQ((Seen{"確認: " + sys +
                        "\\bin\\OLD.TXTが使用中です。建築設備積算システムを終了してから［再試行］を押してください。",
                    "確認: ｱｯﾌﾟﾃﾞｲﾄを取消しました。"}),
              user.Seen());
    EXPECT_EQ(before, Snapshot(sys));
}

// What the status window says, as the run sets it; and the text it showed when a message posted to
// the program's windows while the checks ran got through.
std::vector<std::string> g_statusTexts;
HWND g_listener = nullptr;
std::string g_shownWhenDispatched;

LRESULT CALLBACK ListenerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP)
        g_shownWhenDispatched = g_statusTexts.empty() ? "" : g_statusTexts.back();
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

LRESULT CALLBACK RecordStatusTexts(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    char owner[32] = {};
    if (code == HC_ACTION && call->message == WM_SETTEXT && GetClassNameA(GetParent(call->hwnd), owner, sizeof owner) &&
        lstrcmpA(owner, "TovrinStatus") == 0) {
        const std::string text = reinterpret_cast<const char*>(call->lParam);
        if (g_statusTexts.empty() && text.find("確認しています") != std::string::npos)
            PostMessageA(g_listener, WM_APP, 0, 0);
        g_statusTexts.push_back(text);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The checks before writing read the headers of every archive of the disk (from a slow floppy for
// seconds): the status window says which archive it checks, and messages keep flowing meanwhile.
TEST_F(UpdateRunTest, StatusWindowTellsWhichArchiveTheChecksRead)
{
    std::vector<lhatest::Member> many;
    for (int i = 0; i < 300; ++i)
        many.push_back({"F" + std::to_string(i) + ".TXT", "data"});
    WriteBytes(medium + "ONE.lzh", lhatest::archive_bytes(many));
    WriteBytes(medium + "TWO.lzh", lhatest::archive_bytes({{"TWO.TXT", "two"}}));
    AddEntry(1, 1, "ONE", "bin");
    AddEntry(1, 1, "TWO", "bin");
    WNDCLASSA wc{};
    wc.lpfnWndProc = &ListenerProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "UpdateRunTestListener";
    RegisterClassA(&wc);
    g_listener = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, g_listener);
    g_statusTexts.clear();
    g_shownWhenDispatched.clear();
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, RecordStatusTexts, nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    MessageBoxUser user;
    const RunResult result = view.UpdateRun();
    UnhookWindowsHookEx(hook);
    DestroyWindow(g_listener);
    EXPECT_EQ(RunResult::Completed, result);
    EXPECT_EQ((std::vector<std::string>{"ONE.LZH の内容を確認しています", "TWO.LZH の内容を確認しています",
                                        "ディスク 1 / 1　ONE.LZH を展開しています（1 / 2）",
                                        "ディスク 1 / 1　TWO.LZH を展開しています（2 / 2）"}),
              g_statusTexts);
    EXPECT_EQ("ONE.LZH の内容を確認しています", g_shownWhenDispatched);
    EXPECT_EQ("two", ReadBytes(sys + "bin\\TWO.TXT"));
}

// The settings file taken by another program while disks are swapped: the last stamps fail, the
// user is told which file, the settings file stays as it was, and no success is claimed.
TEST_F(UpdateRunTest, StampThatFailsIsToldAndLeavesTheSettingsFileWhole)
{
    ASSERT_EQ(UINT(DRIVE_REMOVABLE), GetDriveTypeA("A:\\"));
    const std::string file = "S" + std::to_string(GetCurrentProcessId()) + ".DAT";
    SourceDir = "A:";
    AddEntry(2, 2, file, "");
    view.NewVersion = "9.1S";
    const std::string settings = sys + "corvik1.ini";
    const std::string old = ReadBytes(settings);
    UniqueFile held;
    MessageBoxUser user([&](const std::string&, const std::string& text) {
        if (text.rfind("2 枚目", 0) == 0) {
            held.reset(
                CreateFileA(settings.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
            WriteBytes("A:\\" + file, "disk 2");
        }
        return IDOK;
    });
    EXPECT_EQ(RunResult::EndedPartly, view.UpdateRun());
    held.close();
    DeleteFileA(("A:\\" + file).c_str());
    const Seen seen = user.Seen();
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ("確認: 設定ファイル " + sys + "\\corvik1.ini に書き込めませんでした。",
              seen[1].substr(0, seen[1].find('\n')));
    EXPECT_EQ(kIncomplete, seen[2]);
    EXPECT_EQ(old, ReadBytes(settings));
    EXPECT_EQ("disk 2", ReadBytes(sys + file));
}

// The events of the last run in a log, without their time stamps.
std::vector<std::string> LastRunOf(const std::string& logPath)
{
    const std::string bytes = ReadBytes(logPath);
    std::vector<std::string> run;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string event = bytes.substr(start, end - start).substr(std::min<size_t>(20, end - start));
        if (event.rfind(UpdateLog::kRunMarker, 0) == 0)
            run.clear();
        run.push_back(event);
        start = end + 2;
    }
    return run;
}

// Each expected piece is found after the one before it: later in the same event, or in a later one.
void ExpectInOrder(const std::vector<std::string>& events, const std::vector<std::string>& pieces)
{
    size_t at = 0, pos = 0;
    for (const std::string& piece : pieces) {
        size_t found;
        while (at < events.size() && (found = events[at].find(piece, pos)) == std::string::npos) {
            ++at;
            pos = 0;
        }
        ASSERT_LT(at, events.size()) << "not found in order: " << piece;
        pos = found + piece.size();
    }
}

TEST_F(UpdateRunTest, LogOfASuccessfulRunInTheSystemFolder)
{
    WriteBytes(medium + "NEW.TXT", "new");
    AddEntry(1, 2, "NEW.TXT", "doc\\");
    view.NewVersion = "9.1S";
    MessageBoxUser user;
    ASSERT_EQ(RunResult::Completed, view.UpdateRun());
    const auto run = LastRunOf(sys + "TOVRIN.LOG");
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(0u, run.front().find(UpdateLog::kRunMarker));
    ExpectInOrder(run,
                  {"Tovrin", "媒体 " + medium, "新バージョン 9.1S", "インストール先 " + sys, "corvik1.ini  種類 1",
                   "ディスク 1  種別 2  NEW.TXT", "成功", "設定 [SYSTEM] GENGOU （なし） → 令和",
                   "TITLE 建築設備積算 8.0S 表示 8.0S → 建築設備積算 9.1S 表示 9.1S",
                   "メッセージ 確認: システムは正常に更新されました。", "終了 成功"});
}

TEST_F(UpdateRunTest, LogOfACancelAtADiskPromptAndOfAFailedArchive)
{
    ASSERT_EQ(UINT(DRIVE_REMOVABLE), GetDriveTypeA("A:\\"));
    const std::string file = "L" + std::to_string(GetCurrentProcessId()) + ".DAT";
    WriteBytes("A:\\" + file, "disk 1");
    SourceDir = "A:";
    AddEntry(1, 2, file, "");
    AddEntry(2, 1, "MISSING", "");
    {
        MessageBoxUser user(
            [](const std::string&, const std::string& text) { return text.rfind("2 枚目", 0) == 0 ? IDCANCEL : IDOK; });
        EXPECT_EQ(RunResult::EndedPartly, view.UpdateRun());
    }
    ExpectInOrder(LastRunOf(sys + "TOVRIN.LOG"),
                  {"ディスク 1  種別 2  " + file, "成功", "メッセージ 確認: 2 枚目",
                   "メッセージ 確認: ｱｯﾌﾟﾃﾞｲﾄを取消しました。", "メッセージ 確認: 更新は完了していません。",
                   "終了 中止（一部だけ更新されています）"});
    DeleteFileA(("A:\\" + file).c_str());

    // An archive the library cannot read: its message is in the log with the entry's failure.
    view.Entries.clear();
    SourceDir = medium;
    WriteBytes(medium + "BROKEN.lzh", std::string(64, '\0'));
    AddEntry(1, 1, "BROKEN", "bin\\");
    {
        MessageBoxUser user;
        EXPECT_NE(RunResult::Completed, view.UpdateRun());
    }
    ExpectInOrder(LastRunOf(sys + "TOVRIN.LOG"),
                  {"メッセージ 確認: ", "BROKEN", "ディスク 1  種別 1  BROKEN", "失敗", "終了 中止"});
}

TEST_F(UpdateRunTest, LogOfARefusalStaysInTheTemporaryFolder)
{
    view.TitleKeywords[0] = "別システム";
    MessageBoxUser user;
    ASSERT_EQ(RunResult::Refused, view.UpdateRun());
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(sizeof temp, temp);
    ExpectInOrder(LastRunOf(std::string(temp) + "TOVRIN.LOG"),
                  {"インストール先 " + sys, "更新できないシステム",
                   "メッセージ エラー: このバージョンへの更新はできません。", "終了 中止（フォルダを受け付けず"});
    EXPECT_FALSE(PathExists(sys + "TOVRIN.LOG"));
}

// The installed system on a 1 MB file system of its own (tests/unit/small-disk.sh, root only).
class UpdateRunSmallDisk : public UpdateRunTest {
protected:
    void SetUp() override
    {
        UpdateRunTest::SetUp();
        const char* mount = getenv("TOVRIN_SMALL_DISK");
        std::string folder = mount ? "Z:" + std::string(mount) + "\\" : "";
        for (char& c : folder)
            if (c == '/')
                c = '\\';
        ULARGE_INTEGER total{};
        if (!mount || !GetDiskFreeSpaceExA(folder.c_str(), nullptr, &total, nullptr) || total.QuadPart > 4u << 20)
            GTEST_SKIP() << "needs the small disk that tests/unit/small-disk.sh mounts as root";
        small = folder + "SYS\\";
        RemoveTree(small);
        MakeInstalledSystem(small, "corvik1.ini");
        view.TargetFolder = small;
    }
    void TearDown() override
    {
        if (!small.empty())
            RemoveTree(small);
    }
    std::string small;
};

TEST_F(UpdateRunSmallDisk, TooLittleFreeSpaceIsToldBeforeAnythingIsWritten)
{
    WriteBytes(medium + "SMALL.TXT", "small");
    WriteBytes(medium + "BIG.DAT", std::string(3 << 20, 'b'));
    AddEntry(1, 2, "SMALL.TXT", "");
    AddEntry(1, 2, "BIG.DAT", "");
    const auto before = Snapshot(small);
    MessageBoxUser user;
    EXPECT_EQ(RunResult::EndedUntouched, view.UpdateRun());
    const Seen seen = user.Seen();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(0u,
              seen[0].find("確認: インストール先のドライブの空き容量が足りません。\n必要な容量：3.0 MB\n空き容量："))
        << seen[0];
    EXPECT_EQ(before, Snapshot(small));
}

// An update without a user (/VERYSILENT): no message box ever, every message in the log, and at
// each question the answer that writes nothing more. The medium is on the floppy drive with every
// disk's files in it: no disk is asked for.
class UnattendedRunTest : public UpdateRunTest {
protected:
    void SetUp() override
    {
        UpdateRunTest::SetUp();
        ProgramSwitches.Mode = RunMode::VerySilent;
        log = root / "logs\\run\\unattended.log";
        UpdateLog::UseFileForAll(log);
        tag = "S" + std::to_string(GetCurrentProcessId());
        SourceDir = "A:";
        for (int disk : {1, 2}) {
            WriteBytes(sys + Name(disk), "old " + std::to_string(disk));
            WriteBytes("A:\\" + Name(disk), "disk " + std::to_string(disk));
            AddEntry(disk, 2, Name(disk), "");
        }
    }
    void TearDown() override
    {
        for (int disk : {1, 2})
            DeleteFileA(("A:\\" + Name(disk)).c_str());
        ProgramSwitches = Switches();
        UpdateLog::UseFileForAll("");
    }
    std::string Name(int disk) const { return tag + "-" + std::to_string(disk) + ".DAT"; }
    std::string log, tag;
};

TEST_F(UnattendedRunTest, EveryDiskFromTheDriveWithoutAQuestion)
{
    MessageBoxUser user;
    EXPECT_EQ(RunResult::Completed, view.UpdateRun());
    EXPECT_EQ(Seen{}, user.Seen());
    EXPECT_EQ("disk 1", ReadBytes(sys + Name(1)));
    EXPECT_EQ("disk 2", ReadBytes(sys + Name(2)));
    // /LOG= holds the whole run (its folders made), the system's folder none of it.
    ExpectInOrder(LastRunOf(log), {"インストール先 " + sys, Name(2) + " → ", "成功",
                                   "メッセージ 確認: システムは正常に更新されました。", "終了 成功"});
    EXPECT_FALSE(PathExists(sys + "TOVRIN.LOG"));
}

TEST_F(UnattendedRunTest, EndsBeforeTheFirstWriteWhereAUserWouldBeAsked)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        RunResult result;
        std::string logged;
    } cases[] = {
        {"a held file", [] {}, RunResult::EndedUntouched, "が使用中です。"},
        {"a later disk's file missing", [&] { DeleteFileA(("A:\\" + Name(2)).c_str()); }, RunResult::EndedUntouched,
         "A:" + Name(2) + " が見つかりません（計画 0 行目、ディスク 2）。"},
        {"a folder without the settings file", [&] { view.TargetFolder = root / "MEDIUM\\"; }, RunResult::Refused,
         "ｲﾝｽﾄｰﾙ先ﾌｫﾙﾀﾞが正しくないと思われます。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const auto before = Snapshot(sys);
        // The estimating system holds the disk 1 file while the update runs (no sharing at all).
        UniqueFile held(CreateFileA((sys + Name(1)).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        MessageBoxUser user;
        EXPECT_EQ(c.result, view.UpdateRun());
        held.close();
        EXPECT_EQ(Seen{}, user.Seen());
        EXPECT_EQ(before, Snapshot(sys));
        ExpectInOrder(LastRunOf(log), {c.logged, "終了 中止"});
        // Put back for the next case.
        view.TargetFolder = sys;
        WriteBytes("A:\\" + Name(2), "disk 2");
    }
}

TEST(UpdateRunHelpers, ReplaceAllInPlace)
{
    struct Case {
        std::string text, search, replacement, out;
    } cases[] = {
        {"V 8.0S and 8.0S", "8.0S", "9.0S", "V 9.0S and 9.0S"},
        {"8.0S", "8.0S", "x8.0Sx", "x8.0Sx"},   // inserted text is not searched again
        {"8.0S8.0S", "8.0S", "", ""},
        {"none", "8.0S", "9", "none"},
        {"ア", "A", "B", "ア"},   // ア is 83 41: no match on a trail byte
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

}   // namespace
