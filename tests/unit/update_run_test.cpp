#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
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

lhatest::Member Stored(const std::string& name, const std::string& data)
{
    lhatest::Member member;
    member.name = name;
    member.data = data;
    return member;
}

DWORD AttributesOf(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) & ~DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL);
}

// After the prompt for disk 2: the stamp failure told, naming the settings file, and the update
// not complete.
void ExpectStampFailureTold(const Seen& seen, const std::string& settings)
{
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ("確認: 設定ファイル " + settings + " に書き込めませんでした。", seen[1].substr(0, seen[1].find('\n')));
    EXPECT_EQ(kIncomplete, seen[2]);
}

std::string InUse(const std::string& path)
{
    return "確認: " + path + "が使用中です。建築設備積算システムを終了してから［再試行］を押してください。";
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

    // The plan's only entry: a single file on floppy disk 2, read through drive A: (a removable
    // drive). Its name is unique to the process; the test puts it "into the drive" at the prompt.
    std::string SingleFileOnDisk2(const char* tag)
    {
        EXPECT_EQ(UINT(DRIVE_REMOVABLE), GetDriveTypeA("A:\\"));
        const std::string file = tag + std::to_string(GetCurrentProcessId()) + ".DAT";
        SourceDir = "A:";
        AddEntry(2, 2, file, "");
        return file;
    }

    // One master of 186 bytes, "zai001-3.mst" in "1\" of the settings file's master folder, and a plan
    // that converts the masters. Returns the master's path; record is its one line.
    std::string MakeMaster()
    {
        MakeFolder(root / "MST");
        MakeFolder(root / "MST\\1");
        WriteBytes(root / "MST\\1\\zai001-3.mst", kMasterRecord + "\r\n");
        view.MasterAdjustFlag = "1";
        return root / "MST\\1\\zai001-3.mst";
    }
    const std::string kMasterRecord = "400400000107 A" + std::string(172, 'x');
    // The record after both conversions: byte 66 gone, "A" at 13 become "Z".
    const std::string kConvertedRecord =
        kMasterRecord.substr(0, 13) + "Z" + kMasterRecord.substr(14, 66 - 14) + kMasterRecord.substr(67);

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

// A conversion that fails is warned of and the update ends as not complete (its stamps are in
// place, its masters are not converted); the log names the master and why. The next run, with the
// fault gone, completes.
TEST_F(UpdateRunTest, FailedConversionEndsTheUpdateUnfinished)
{
    const std::string master = MakeMaster();
    MakeFolder(root / "MST\\1\\temp.mst");   // a folder where the work file should go
    {
        MessageBoxUser user;
        EXPECT_EQ(RunResult::EndedPartly, view.UpdateRun());
        EXPECT_EQ((Seen{"確認: 材料ｻｲｽﾞ変換が正常に更新されませんでした。",
                        "確認: 材料ﾀｲﾌﾟ変換が正常に更新されませんでした。", kIncomplete}),
                  user.Seen());
    }
    EXPECT_EQ(kMasterRecord + "\r\n", ReadBytes(master));
    EXPECT_EQ("令和", Key(sys + "corvik1.ini", "GENGOU"));
    ExpectInOrder(LastRunOf(sys + "TOVRIN.LOG"),
                  {"材料サイズ変換 0 / 1 ファイル 失敗",
                   "材料サイズ変換 失敗: " + master +
                       "の作業ファイル temp.mst を作れません（アクセスが拒否されました。エラー 5）",
                   "変換されていないマスタ 1 ファイル: " + master, "終了 中止（一部だけ更新されています）"});

    RemoveTree(root / "MST\\1\\temp.mst");
    MessageBoxUser again;
    EXPECT_EQ(RunResult::Completed, view.UpdateRun());
    EXPECT_EQ(Seen{kSuccess}, again.Seen());
    EXPECT_EQ(kConvertedRecord + "\r\n", ReadBytes(master));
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

// Another program holds the settings file when the update starts, sharing everything, or nothing (then
// identification could not even read it): the user is told it is in use before the system is
// identified; 再試行 after it closed goes on, キャンセル touches nothing.
TEST_F(UpdateRunTest, HeldSettingsFileAsksTheUserToCloseTheSystem)
{
    WriteBytes(medium + "NEW.TXT", "new");
    AddEntry(1, 2, "NEW.TXT", "");
    const std::string settings = sys + "corvik1.ini";
    const std::string inUse =
        "確認: " + settings + "が使用中です。建築設備積算システムを終了してから［再試行］を押してください。";
    struct Case {
        unsigned long access, share;
        int answer;
    } cases[] = {
        {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, IDCANCEL},
        {GENERIC_READ, 0, IDRETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        const auto before = Snapshot(sys);
        FileHolder holder(settings, c.access, c.share);
        ASSERT_TRUE(holder.Held());
        MessageBoxUser user([&](const std::string&, const std::string& text) {
            const bool held = text.find("使用中") != std::string::npos;
            if (held && c.answer == IDRETRY)
                holder.Release();   // the user closed the estimating system
            return held ? c.answer : IDOK;
        });
        const RunResult result = view.UpdateRun();
        holder.Release();
        if (c.answer == IDCANCEL) {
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
    const std::string file = SingleFileOnDisk2("S");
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
    ExpectStampFailureTold(user.Seen(), sys + "\\corvik1.ini");
    EXPECT_EQ(old, ReadBytes(settings));
    EXPECT_EQ("disk 2", ReadBytes(sys + file));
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

// An archive entry that fails ends as partly done only when the library changed something before
// it stopped; otherwise the system is as it was (a folder made for the entry goes again) and the run
// ends as untouched, without the "not complete" box.
TEST_F(UpdateRunTest, FailedArchiveEndsPartlyOnlyWhenSomethingChanged)
{
    struct Case {
        const char* what;
        std::vector<lhatest::Member> members;
        bool targetRefused;   // bin\A.DAT exists and cannot be replaced
        RunResult result;
    } cases[] = {
        {"first member damaged",
         {Stored("A.DAT", "new a"), Stored("B.DAT", "new b")},
         false,
         RunResult::EndedUntouched},
        // A handle for the file's attributes only, sharing everything: no check before writing can
        // see it, but the file cannot be replaced while it is open (Wine refuses the rename).
        {"first target refused", {Stored("A.DAT", "new a"), Stored("B.DAT", "new b")}, true, RunResult::EndedUntouched},
        {"second member damaged", {Stored("A.DAT", "new a"), Stored("B.DAT", "new b")}, false, RunResult::EndedPartly},
    };
    cases[0].members[0].crc_delta = 1;
    cases[2].members[1].crc_delta = 1;
    AddEntry(1, 1, "PROG", "bin\\");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(sys + "bin");
        WriteBytes(medium + "PROG.lzh", lhatest::archive_bytes(c.members));
        std::unique_ptr<FileHolder> holder;
        if (c.targetRefused) {
            MakeFolder(sys + "bin");
            WriteBytes(sys + "bin\\A.DAT", "old a");
            holder = std::make_unique<FileHolder>(sys + "bin\\A.DAT", FILE_READ_ATTRIBUTES,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
            ASSERT_TRUE(holder->Held());
        }
        const auto before = Snapshot(sys);
        MessageBoxUser user;
        EXPECT_EQ(c.result, view.UpdateRun());
        holder.reset();
        const Seen seen = user.Seen();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(0u, seen[0].find("確認: ")) << seen[0];
        EXPECT_EQ("<none>", Key(sys + "corvik1.ini", "GENGOU"));
        if (c.result == RunResult::EndedUntouched) {
            EXPECT_EQ(1u, seen.size());
            EXPECT_EQ(before, Snapshot(sys));
            EXPECT_EQ(c.targetRefused, PathExists(sys + "bin"));   // the folder made for it is gone
        } else {
            EXPECT_EQ((Seen{seen[0], kIncomplete}), seen);
            EXPECT_EQ("new a", ReadBytes(sys + "bin\\A.DAT"));
            EXPECT_FALSE(PathExists(sys + "bin\\B.DAT"));
        }
    }
}

// An archive's destination written without a final backslash is still a folder: the files the
// archive replaces there are checked before anything is written. Here another program holds one,
// sharing everything but with a byte range locked.
TEST_F(UpdateRunTest, ArchiveTargetsAreCheckedWhateverTheDestinationsSpelling)
{
    MakeFolder(sys + "bin");
    WriteBytes(sys + "bin\\TANKA.DAT", "old");
    WriteBytes(medium + "PROG.lzh", lhatest::archive_bytes({Stored("TANKA.DAT", "new")}));
    AddEntry(1, 1, "PROG", "bin");
    const auto before = Snapshot(sys);
    FileHolder holder(sys + "bin\\TANKA.DAT", GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 600000, true);
    ASSERT_TRUE(holder.Held());
    MessageBoxUser user([](const std::string&, const std::string& text) {
        return text.find("使用中") != std::string::npos ? IDCANCEL : IDOK;
    });
    EXPECT_EQ(RunResult::EndedUntouched, view.UpdateRun());
    holder.Release();
    // The installed files check appended a second backslash (no formater.exe): the path shows it.
    EXPECT_EQ((Seen{InUse(sys + "\\bin\\TANKA.DAT"), "確認: ｱｯﾌﾟﾃﾞｲﾄを取消しました。"}), user.Seen());
    EXPECT_EQ(before, Snapshot(sys));
}

// A master that the user opened while the disks were swapped: before the conversions the user is
// asked to close it; キャンセル leaves every master as it was and the update unfinished, and the
// next run converts them.
TEST_F(UpdateRunTest, MastersAreCheckedAgainBeforeTheConversions)
{
    const std::string file = SingleFileOnDisk2("M");
    const std::string master = MakeMaster();
    std::unique_ptr<FileHolder> holder;
    auto script = [&](const std::string&, const std::string& text) {
        if (text.rfind("2 枚目", 0) == 0) {
            WriteBytes("A:\\" + file, "disk 2");
            if (!holder)   // the user opens a master meanwhile
                holder = std::make_unique<FileHolder>(master, GENERIC_READ, FILE_SHARE_READ);
        }
        return text.find("使用中") != std::string::npos ? IDCANCEL : IDOK;
    };
    {
        MessageBoxUser user(script);
        EXPECT_EQ(RunResult::EndedPartly, view.UpdateRun());
        const Seen seen = user.Seen();
        ASSERT_EQ(4u, seen.size());
        EXPECT_EQ((Seen{seen[0], InUse(master), "確認: ｱｯﾌﾟﾃﾞｲﾄを取消しました。", kIncomplete}), seen);
    }
    ASSERT_TRUE(holder && holder->Held());
    holder->Release();
    EXPECT_EQ(kMasterRecord + "\r\n", ReadBytes(master));
    EXPECT_EQ("令和", Key(sys + "corvik1.ini", "GENGOU"));
    {
        MessageBoxUser user(script);
        EXPECT_EQ(RunResult::Completed, view.UpdateRun());
        EXPECT_EQ(kSuccess, user.Seen().back());
    }
    DeleteFileA(("A:\\" + file).c_str());
    EXPECT_EQ(kConvertedRecord + "\r\n", ReadBytes(master));
}

// Files the run replaces that carry read-only and hidden: a single file's target, the settings file
// and a master are replaced all the same; the single file and the master are left normal, the
// settings file keeps its attributes. (Wine as root would write a read-only file anyway; Windows
// refuses the rename.)
TEST_F(UpdateRunTest, ReadOnlyTargetsAreUpdated)
{
    const DWORD protect = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    MakeFolder(sys + "doc");
    WriteBytes(sys + "doc\\README.TXT", "old");
    WriteBytes(medium + "README.TXT", "new");
    AddEntry(1, 2, "README.TXT", "doc\\");
    const std::string settings = sys + "corvik1.ini";
    SetFileAttributesA((sys + "doc\\README.TXT").c_str(), protect);
    SetFileAttributesA(settings.c_str(), protect);
    const std::string master = MakeMaster();
    SetFileAttributesA(master.c_str(), protect);
    MessageBoxUser user;
    EXPECT_EQ(RunResult::Completed, view.UpdateRun());
    EXPECT_EQ(Seen{kSuccess}, user.Seen());
    EXPECT_EQ("new", ReadBytes(sys + "doc\\README.TXT"));
    EXPECT_EQ(0u, AttributesOf(sys + "doc\\README.TXT"));
    EXPECT_EQ("令和", Key(settings, "GENGOU"));
    EXPECT_EQ(protect, AttributesOf(settings));
    EXPECT_EQ(kConvertedRecord + "\r\n", ReadBytes(master));
    EXPECT_EQ(0u, AttributesOf(master));
}

// Another program (a virus scanner, say) holds the settings file for a moment just when the run puts
// the stamped copy in place: the run waits for it and succeeds.
TEST_F(UpdateRunTest, SettingsFileHeldForAMomentIsWaitedFor)
{
    const std::string file = SingleFileOnDisk2("W");
    const std::string settings = sys + "corvik1.ini";
    std::unique_ptr<FileHolder> holder;
    MessageBoxUser user([&](const std::string&, const std::string& text) {
        if (text.rfind("2 枚目", 0) == 0) {
            WriteBytes("A:\\" + file, "disk 2");
            // Held from now for 600 ms: the run installs the disk's file and stamps meanwhile.
            holder = std::make_unique<FileHolder>(settings, GENERIC_READ, FILE_SHARE_READ, 600);
        }
        return IDOK;
    });
    EXPECT_EQ(RunResult::Completed, view.UpdateRun());
    ASSERT_TRUE(holder && holder->Held());
    holder->WaitUntilDone();
    DeleteFileA(("A:\\" + file).c_str());
    EXPECT_EQ(kSuccess, user.Seen().back());
    EXPECT_EQ("令和", Key(settings, "GENGOU"));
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
        if (!small.empty()) {
            RemoveTree(small);
            RemoveTree(Filler());
        }
    }
    std::string Filler() const { return small.substr(0, small.size() - 4) + "filler"; }
    // Fills the disk until only `room` bytes are left (whole clusters of it).
    void FillLeaving(size_t room)
    {
        const std::string spacer = Filler() + ".room";
        WriteBytes(spacer, std::string(room, 's'));
        UniqueFile filler(CreateFileA(Filler().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(filler);
        std::string block(65536, 'f');
        for (DWORD size = 65536; size > 0; size /= 2) {
            DWORD done = 0;
            while (WriteFile(filler.get(), block.data(), size, &done, nullptr) && done == size) {}
        }
        filler.close();
        DeleteFileA(spacer.c_str());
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
    ExpectInOrder(LastRunOf(log),
                  {"インストール先 " + sys, Name(2) + " → ", "成功",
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

// A few hundred small files take far more room than their bytes: each takes a whole cluster. The
// check counts clusters and stops the update before anything is written; with room made, the next
// run completes.
TEST_F(UpdateRunSmallDisk, FilesTakeWholeClusters)
{
    std::vector<lhatest::Member> members;
    for (int i = 0; i < 200; ++i)
        members.push_back(Stored("F" + std::to_string(i) + ".DAT", std::string(100, 'a' + i % 26)));
    WriteBytes(medium + "SMALLS.lzh", lhatest::archive_bytes(members));   // 20,000 bytes, 200 clusters
    AddEntry(1, 1, "SMALLS", "data\\");
    FillLeaving(300 << 10);
    const auto before = Snapshot(small);
    {
        MessageBoxUser user;
        EXPECT_EQ(RunResult::EndedUntouched, view.UpdateRun());
        const Seen seen = user.Seen();
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(
            0u, seen[0].find("確認: インストール先のドライブの空き容量が足りません。\n必要な容量：804 KB\n空き容量："))
            << seen[0];
    }
    EXPECT_EQ(before, Snapshot(small));

    DeleteFileA(Filler().c_str());
    MessageBoxUser user;
    EXPECT_EQ(RunResult::Completed, view.UpdateRun());
    EXPECT_EQ(Seen{kSuccess}, user.Seen());
    EXPECT_EQ(std::string(100, 'a' + 199 % 26), ReadBytes(small + "data\\F199.DAT"));
}

// The disk fills while disk 2 is in the drive, with room left for disk 2's file and one cluster
// more: the settings file's stamped copy (about 4 KB, its last section [DIR] at the end) does not
// fit, although the profile functions report success. The copy is checked and dropped: the settings
// file stays byte for byte as it was, no success is claimed, and the next run stamps it whole.
TEST_F(UpdateRunSmallDisk, StampsThatTheDiskCutsNeverReplaceTheSettingsFile)
{
    const std::string settings = small + "corvik1.ini";
    std::string bytes = "[SYSTEM]\r\nTITLE=建築設備積算 8.0S\r\nVERSION=1.00\r\n[OPTIONS]\r\n";
    const std::string dir = "[DIR]\r\nMASTER=" + root.path() + "MST\\\r\n";
    for (int i = 0; bytes.size() + dir.size() + 40 < 4090; ++i)
        bytes += "OPTION" + std::to_string(1000 + i) + "=" + std::string(20, 'o') + "\r\n";
    bytes += "LAST=" + std::string(4090 - bytes.size() - dir.size() - 7, 'l') + "\r\n" + dir;
    ASSERT_EQ(4090u, bytes.size());   // one cluster; the stamps make it more
    WriteBytes(settings, bytes);
    // The log lies on the small disk too: its last cluster has room for this run's lines.
    WriteBytes(small + "TOVRIN.LOG",
               "2000-01-01 00:00:00 " + std::string(UpdateLog::kRunMarker) + "\r\n" + std::string(4096 + 100, 'x') +
                   "\r\n");

    const std::string file = SingleFileOnDisk2("F");
    view.NewVersion = "9.1S";
    view.SystemCategory = "2";
    bool fill = true;
    auto script = [&](const std::string&, const std::string& text) {
        if (text.rfind("2 枚目", 0) == 0) {
            WriteBytes("A:\\" + file, "disk 2");
            if (fill)
                FillLeaving(2 * 4096);
        }
        return IDOK;
    };
    {
        MessageBoxUser user(script);
        EXPECT_EQ(RunResult::EndedPartly, view.UpdateRun());
        ExpectStampFailureTold(user.Seen(), small + "\\corvik1.ini");
    }
    EXPECT_EQ(bytes, ReadBytes(settings));
    EXPECT_EQ("disk 2", ReadBytes(small + file));

    fill = false;
    DeleteFileA(Filler().c_str());
    {
        MessageBoxUser user(script);
        EXPECT_EQ(RunResult::Completed, view.UpdateRun());
        EXPECT_EQ(kSuccess, user.Seen().back());
    }
    DeleteFileA(("A:\\" + file).c_str());
    EXPECT_EQ("令和", Key(settings, "GENGOU"));
    EXPECT_EQ("1", Key(settings, "種別水道"));
    EXPECT_EQ(root.path() + "MST\\", Key(settings, "MASTER", "DIR"));
    EXPECT_EQ(std::string(20, 'o'), Key(settings, "OPTION1000", "OPTIONS"));
}

}   // namespace
