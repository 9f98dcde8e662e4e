// The update run: validates the chosen folder, installs the plan's entries disk by disk through the
// archive library or by copying, stamps the settings file and converts the material masters.
#include "update/update_run.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "framework/format.h"
#include "framework/sjis_text.h"
#include "master/master.h"
#include "res/resource.h"
#include "update/archive_library.h"
#include "update/preflight.h"
#include "update/rules.h"
#include "update/run_guards.h"
#include "update/safe_write.h"
#include "update/status_window.h"
#include "update/system_files.h"
#include "update/update_log.h"
#include "update/write_access.h"

namespace {

const char* const kCancelled = "ｱｯﾌﾟﾃﾞｲﾄを取消しました。";
// What the stamps may add to the settings file, for the room its work copy takes.
constexpr uint64_t kStampRoom = 1024;
const char* const kIncomplete =
    "更新は完了していません。システムは一部だけ更新された状態です。\nもう一度この更新を実行してください。";

// One update run on a plan and a target folder, step by step in the order the run takes them.
class UpdateRunner {
public:
    explicit UpdateRunner(const UpdateRequest& request)
        : request_(request), plan_(request.Plan), systemFolder_(request.Folder), settingsName_(request.SettingsName)
    {}

    UpdateOutcome Run()
    {
        log_.BeginRun(std::string("Tovrin ") + TOVRIN_VERSION_TEXT + "  媒体 " + request_.SourceDir + "  計画1行目 " +
                      plan_.UninstallNames[0] + "  新バージョン " + plan_.NewVersion);
        log_.Event("インストール先 " + request_.Folder);
        FrameDisabled frame(request_.Owner);
        const RunResult result = Steps();
        status_.Hide();
        if (result == RunResult::EndedPartly)
            Tell(kIncomplete, "確認");
        static const char* const endings[] = {"中止（フォルダを受け付けず、何も変更していません）", "成功",
                                              "中止（何も変更していません）", "中止（一部だけ更新されています）"};
        log_.Event(std::string("終了 ") + endings[static_cast<int>(result)]);
        return {result, settingsName_, kind_};
    }

private:
    RunResult Steps()
    {
        if (!ChooseSettingsFile()) {
            log_.Event("設定ファイルが見つかりません（" + settingsName_ + "）");
            Tell("ｲﾝｽﾄｰﾙ先ﾌｫﾙﾀﾞが正しくないと思われます。", "エラー");
            return RunResult::Refused;
        }
        if (!SettingsFileFree())
            return RunResult::EndedUntouched;
        if (!IdentifyTarget()) {
            log_.Event("設定ファイル " + systemFolder_ + settingsName_ + "  更新できないシステム（種類 " +
                       std::to_string(kind_) + "）");
            Tell("このバージョンへの更新はできません。", "エラー");
            return RunResult::Refused;
        }
        settingsPath_ = systemFolder_ + settingsName_;
        log_.UseFolder(systemFolder_);
        log_.Event("設定ファイル " + settingsPath_ + "  種類 " + std::to_string(kind_));
        if (!LoadArchiveLibrary() || !EveryFileAtHand() || !CheckBeforeWriting(currentDisk_))
            return RunResult::EndedUntouched;
        for (size_t i = 0; i < plan_.Entries.size(); ++i) {
            const PlanEntry& entry = plan_.Entries[i];
            if (!BringDiskIn(entry))
                return Ended();
            ShowStep(entry, i);
            if (!InstallEntry(entry))
                return Ended();
        }
        if (!StampSettingsFile() || !ConvertMasters())
            return Ended();
        Tell("システムは正常に更新されました。", "確認");
        return RunResult::Completed;
    }

    // A message box owned by the request's window, noted in the log; the answer. The status window steps
    // aside while it shows.
    // Without a user (/SILENT, /VERYSILENT) the message only goes to the log, and the answer is the
    // one that writes nothing more: キャンセル at a prompt.
    int Tell(const std::string& text, const char* caption, UINT type = MB_OK)
    {
        log_.Event(std::string("メッセージ ") + caption + ": " + text);
        if (request_.Unattended)
            return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
        if (status_.Handle())
            ::ShowWindow(status_.Handle(), SW_HIDE);
        int answer = ::MessageBoxA(request_.Owner, text.c_str(), caption, type);
        RaiseStatus();
        wait_.Restore();
        return answer;
    }

    // Shows the status window again above the frame: a message box or the library's progress
    // window that closed gave the frame the activation back, which brings it to the top.
    void RaiseStatus()
    {
        if (status_.Handle())
            ::SetWindowPos(status_.Handle(), HWND_TOP, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }

    // The status window, shown when it is not yet; false when it cannot be or, with /VERYSILENT,
    // must not be.
    bool StatusShown()
    {
        if (request_.ShowNothing)
            return false;
        return status_.Handle() || status_.Show(request_.Owner);
    }

    // Without a user no disk can be asked for: every entry's file must be in the medium's folder
    // (a folder medium, or every disk copied into one folder) before anything is written.
    bool EveryFileAtHand()
    {
        if (!request_.Unattended)
            return true;
        for (const PlanEntry& entry : plan_.Entries) {
            const std::string path = request_.SourceDir + MediumFileOf(entry, kind_);
            if (!files_.Exists(path)) {
                Tell(
                    path + " が見つかりません（計画 " + std::to_string(entry.Line) + " 行目、ディスク " +
                        std::to_string(entry.Disk) +
                        "）。\n無人の更新ではディスクを入れ替えられません。すべてのディスクのファイルを一つのフォルダに"
                        "置いてください。",
                    "エラー");
                return false;
            }
        }
        return true;
    }

    // The step in hand, in the status window: which disk and entry of how many.
    void ShowStep(const PlanEntry& entry, size_t index)
    {
        if (!StatusShown())
            return;
        int disks = 1;
        for (const PlanEntry& e : plan_.Entries)
            disks = std::max(disks, e.Disk);
        const std::string name = UpperAscii(FileNameOf(entry.Name)) + (entry.IsArchive() ? ".LZH" : "");
        char text[512];
        FormatText(text, sizeof text, "ディスク %d / %d　%s を%s（%u / %u）", std::max(entry.Disk, 1), disks,
                   name.c_str(), entry.IsArchive() ? "展開しています" : "コピーしています",
                   static_cast<unsigned>(index + 1), static_cast<unsigned>(plan_.Entries.size()));
        status_.SetText(text);
    }

    // How a run that stops before its end left the system.
    RunResult Ended() const { return written_ ? RunResult::EndedPartly : RunResult::EndedUntouched; }

    // The settings file the request names, or for "NULL" corvik1.ini, then dremola1.ini. The folder
    // text may be completed on the way.
    bool ChooseSettingsFile()
    {
        const SettingsChoice choice = ::ChooseSettingsFile(request_.SettingsName, request_.Folder, files_);
        settingsName_ = choice.Name;
        systemFolder_ = choice.Folder;
        return choice.Found;
    }

    // Identification reads the settings file: one that another program holds would read as empty
    // and refuse the system. The user is asked to close the holder first; false on キャンセル.
    bool SettingsFileFree() { return NoFileHeld({systemFolder_ + settingsName_}); }

    // The installation carries the marker files of a system this update applies to, and its kind
    // is one the plan knows.
    bool IdentifyTarget()
    {
        if (CheckMarkerFiles(systemFolder_, settingsName_, files_) != MarkerFault::None)
            return false;
        kind_ = IdentifySystemKind(systemFolder_, settingsName_, plan_.TitleKeywords, files_).Kind;
        return kind_ != kNoSystemKind;
    }

    bool LoadArchiveLibrary()
    {
        windowsFolder_ = WindowsFolder();
        library_.Load();
        if (!library_.Usable()) {
            Tell("アーカイブライブラリ UNLHA32.DLL を読み込めませんでした。\n更新用ディスク1枚目に UNLHA32.DLL "
                 "があるか確認してください。",
                 "確認");
            return false;
        }
        // /VERYSILENT: the library's quiet mode, so that its progress window does not show either.
        library_.SetQuietMode(request_.ShowNothing ? 1 : 0);
        library_.SetWaitCursor(1);
        // Without a user every file is read from the medium's folder (EveryFileAtHand made sure).
        removable_ = ReadsDiskByDisk(request_.Unattended, [this] { return IsFloppyDrive(request_.SourceDir); });
        return true;
    }

    // While the checks read an archive's headers: the status window names the archive, and the
    // thread's messages keep flowing, so that Windows never takes the program for hung.
    void ShowChecking(const std::string& archivePath)
    {
        if (!StatusShown())
            return;
        if (archivePath == checking_) {
            status_.Pump();
            return;
        }
        checking_ = archivePath;
        status_.SetText(UpperAscii(FileNameOf(archivePath)) + " の内容を確認しています");
    }

    // Every folder the files go into takes a new file; otherwise the user is told to start the
    // program as administrator (a standard user may not write into a system under Program Files).
    bool FoldersTakeNewFiles(const std::vector<std::string>& targets)
    {
        const std::string refused = FirstFolderRefusingWrites(targets);
        if (refused.empty())
            return true;
        Tell("フォルダ " + refused +
                 " に書き込めません。\nTovrin.exe を右クリックして「管理者として実行」で起動し、"
                 "もう一度更新してください。",
             "エラー");
        return false;
    }

    // The entry's file is on the medium in the drive now: every entry of a folder medium, and on
    // floppies the entries of the disk that was asked for last.
    bool OnDiskInDrive(const PlanEntry& entry, int disk) const { return !removable_ || entry.Disk == disk; }

    // Before the first write of the run (disk 1) and of each later disk: what this disk's entries
    // will replace must not be held by another program, and the target drive must have room. On the
    // first check also the settings file, every single file's target and the material masters.
    // False when the user gives up (nothing more is written).
    bool CheckBeforeWriting(int disk)
    {
        const WriteForecast forecast = ForecastDisk(disk, !checkedOnce_);
        checkedOnce_ = true;
        return FoldersTakeNewFiles(forecast.Targets) && NoFileHeld(forecast.Targets) && EnoughRoom(forecast.Sizes);
    }

    WriteForecast ForecastDisk(int disk, bool first)
    {
        WriteForecast forecast;
        if (first) {
            ForecastSettingsCopy(forecast);
            for (const PlanEntry& entry : plan_.Entries)
                if (!entry.IsArchive())
                    forecast.Targets.push_back(SingleFileTargetOf(entry, systemFolder_));
            if (ConvertsMasters(plan_))
                ForecastMasters(forecast);
        }
        for (const PlanEntry& entry : plan_.Entries) {
            if (!OnDiskInDrive(entry, disk))
                continue;
            const std::string source = request_.SourceDir + MediumFileOf(entry, kind_);
            if (entry.IsArchive())
                ForecastArchive(source, DestinationOf(entry, systemFolder_), forecast,
                                [this](const std::string& archive) { ShowChecking(archive); });
            else
                ForecastFile(source, SingleFileTargetOf(entry, systemFolder_), forecast);
        }
        return forecast;
    }

    // Asks the user to close the estimating system while it holds one of the files; false on キャンセル.
    bool NoFileHeld(const std::vector<std::string>& targets)
    {
        for (std::string held; !(held = FirstFileInUse(targets)).empty();) {
            if (Tell(held + "が使用中です。建築設備積算システムを終了してから［再試行］を押してください。", "確認",
                     MB_RETRYCANCEL) != IDRETRY) {
                Tell(kCancelled, "確認");
                return false;
            }
        }
        return true;
    }

    // Every file takes whole clusters of the target drive.
    bool EnoughRoom(const std::vector<uint64_t>& sizes)
    {
        uint64_t freeBytes = 0, clusterBytes = 0;
        if (!RoomOfDrive(systemFolder_, freeBytes, clusterBytes))
            return true;
        const uint64_t bytes = BytesOnDisk(sizes, clusterBytes);
        if (bytes <= freeBytes)
            return true;
        Tell("インストール先のドライブの空き容量が足りません。\n必要な容量：" + FormatBytes(bytes) + "\n空き容量：" +
                 FormatBytes(freeBytes) + "\n空き容量を増やしてから、もう一度更新してください。",
             "確認");
        return false;
    }

    // The settings file is stamped through a work copy beside it, a little larger than the file.
    void ForecastSettingsCopy(WriteForecast& forecast) const
    {
        forecast.Targets.push_back(settingsPath_);
        WriteForecast copy;
        ForecastFile(settingsPath_, settingsPath_, copy);
        for (uint64_t size : copy.Sizes)
            forecast.Sizes.push_back(size + kStampRoom);
    }

    // Every master the conversions will rewrite ("1\", then "21\" of corvik1.ini's folder setting).
    std::vector<std::string> MasterFiles() const { return MasterFilesOf(MasterDirOf(systemFolder_, files_), files_); }

    // The material masters: each is held open by the estimating system while it runs, and they are
    // rewritten one at a time through temp.mst, so the largest needs room once more.
    void ForecastMasters(WriteForecast& forecast) const
    {
        uint64_t largest = 0;
        for (const std::string& master : MasterFiles()) {
            forecast.Targets.push_back(master);
            WriteForecast one;
            ForecastFile(master, master, one);
            for (uint64_t size : one.Sizes)
                largest = std::max(largest, size);
        }
        forecast.Sizes.push_back(largest);
    }

    // Asks for the entry's disk when it lives on another one of a removable medium, until the
    // entry's own file is there; then checks that disk before its first write. False when the user
    // cancels or gives up.
    bool BringDiskIn(const PlanEntry& entry)
    {
        if (!AsksForDisk(entry, currentDisk_, removable_))
            return true;
        char prompt[128];
        FormatText(prompt, sizeof prompt, "%d 枚目のｱｯﾌﾟﾃﾞｲﾄFDをｾｯﾄしてください。", entry.Disk);
        // The archive for an archive entry, the file itself for a single file.
        const std::string probe = request_.SourceDir + PlanFileOf(entry);
        // After an answer that did not bring the file, the prompt says which file it looks for.
        const std::string again = std::string(prompt) + "\n（" + UpperAscii(FileNameOf(probe)) + " が見つかりません）";
        for (bool first = true;; first = false) {
            if (Tell(first ? prompt : again, "確認", MB_OKCANCEL) != IDOK) {
                Tell(kCancelled, "確認");
                return false;
            }
            if (files_.Exists(probe))
                break;
        }
        currentDisk_ = entry.Disk;
        return CheckBeforeWriting(currentDisk_);
    }

    bool InstallEntry(const PlanEntry& entry)
    {
        const std::string destination = DestinationOf(entry, systemFolder_);
        const bool folderExisted = files_.Exists(destination);
        EnsureFolder(destination);
        const bool ok = entry.IsArchive() ? ExtractArchive(entry, destination) : CopySingleFile(entry, destination);
        // A folder made for an entry that then put nothing into it goes again (only an empty one
        // can be removed): the system stays as it was.
        if (!ok && !folderExisted)
            RemoveDirectoryA(destination.c_str());
        log_.Event("ディスク " + std::to_string(entry.Disk) + "  種別 " + std::to_string(entry.Kind) + "  " +
                   ArchiveNameOf(entry, kind_) + " → " + destination + "  " + (ok ? "成功" : "失敗"));
        return ok;
    }

    // Keys written into the settings file, all or none; a failure is told, naming the file.
    bool Stamp(const std::vector<KeyStamp>& stamps)
    {
        std::vector<std::string> olds;
        for (const KeyStamp& stamp : stamps)
            olds.push_back(files_.ReadKey(settingsPath_, stamp.Section, stamp.Key, "（なし）"));
        if (StampProfileFile(settingsPath_, stamps)) {
            written_ = true;
            for (size_t i = 0; i < stamps.size(); ++i)
                log_.Event("設定 [" + stamps[i].Section + "] " + stamps[i].Key + " " + olds[i] + " → " +
                           stamps[i].Value);
            return true;
        }
        log_.Event("設定ファイルの書き込みに失敗しました");
        Tell("設定ファイル " + settingsPath_ +
                 " に書き込めませんでした。\nファイルが他のプログラムで使われていないか、ディスクに空きがあるか確認して"
                 "ください。",
             "確認");
        return false;
    }

    // A START archive is the one for the identified kind (its number appended to the name), and
    // stamps the new version before it is extracted.
    bool ExtractArchive(const PlanEntry& entry, const std::string& destination)
    {
        const std::vector<KeyStamp> stamps = StampsBeforeEntry(entry, plan_, kind_);
        if (!stamps.empty() && !Stamp(stamps))
            return false;
        const std::string command = "e -mcw" + windowsFolder_ + " \"" + request_.SourceDir +
            ArchiveNameOf(entry, kind_) + "\" \"" + destination + "\"";
        char output[256] = {};
        const FolderFiles before = FilesIn(destination);
        const int failed = library_.RunCommand(request_.Owner, command.c_str(), output, sizeof output);
        RaiseStatus();
        // A failing extraction may have put some members in place before it stopped, or none.
        if (failed == 0 || FilesIn(destination) != before)
            written_ = true;
        if (failed != 0) {
            output[sizeof output - 1] = '\0';
            Tell(output, "確認");
            return false;
        }
        return true;
    }

    // A single file replaces its target, which is left with normal attributes and the time stamps
    // it had on the medium; a failure leaves the old target whole.
    bool CopySingleFile(const PlanEntry& entry, const std::string& destination)
    {
        const std::string source = request_.SourceDir + entry.Name;
        const std::string target = SingleFileTargetOf(entry, systemFolder_);
        switch (CopyThroughWorkFile(source, target)) {
        case CopyOutcome::Copied:
            written_ = true;
            return true;
        case CopyOutcome::CopyFailed:
            Tell(target + "の更新に失敗しました。", "確認");
            return false;
        case CopyOutcome::AttributesFailed:
            Tell(target + "の属性更新に失敗しました。", "確認");
            return false;
        }
        return false;
    }

    // The era, the new version in the title, and the system's category, in one replacement of the
    // settings file.
    bool StampSettingsFile()
    {
        // The title is read only when the new version goes into it.
        const std::string title =
            plan_.NewVersion.empty() ? std::string() : files_.ReadKey(settingsPath_, "SYSTEM", "TITLE", "");
        return Stamp(FinalStamps(plan_, title));
    }

    // The material masters always come from corvik1.ini's folder setting, whatever the settings file.
    // They are checked for use once more first: the disks may have taken long, and a master opened
    // meanwhile would stop the conversion half-way. False when the user gives up there, or when a
    // conversion failed (its warning shown, the masters it left and why in the log).
    bool ConvertMasters()
    {
        if (!ConvertsMasters(plan_))
            return true;
        const std::string masterSettings = MasterSettingsOf(systemFolder_);
        LogMissingMasterFolder(masterSettings);
        if (!NoFileHeld(MasterFiles()))
            return false;
        const bool shown = StatusShown();
        int converted = 0, masters = 0;
        const MasterProgress progress = [&](int done, int total) {
            converted = done;
            masters = total;
            if (!shown)
                return;
            // The count moves with the bar, as often as the status window repaints it.
            char text[128];
            FormatText(text, sizeof text, "材料マスタを変換しています（%d / %d）", done, total);
            status_.SetProgress(done, total, text);
        };
        MasterFailure sizeFailure, typeFailure;
        const bool sizes = ConvertMaterialSizes(masterSettings, progress, &sizeFailure);
        LogConversion("材料サイズ変換", converted, masters, sizes, sizeFailure);
        if (!sizes)
            Tell("材料ｻｲｽﾞ変換が正常に更新されませんでした。", "確認");
        converted = masters = 0;
        const bool types = ConvertMaterialTypes(masterSettings, progress, &typeFailure);
        LogConversion("材料タイプ変換", converted, masters, types, typeFailure);
        if (!types)
            Tell("材料ﾀｲﾌﾟ変換が正常に更新されませんでした。", "確認");
        return sizes && types;
    }

    // A master folder that the settings file names but that is not there: nothing will be converted.
    void LogMissingMasterFolder(const std::string& masterSettings)
    {
        const std::string masterDir = MasterDirOf(systemFolder_, files_);
        if (masterDir.empty())
            log_.Event("材料マスタのフォルダ: " + masterSettings + " の [DIR] MASTER が空です");
        else if (!files_.Exists(masterDir))
            log_.Event("材料マスタのフォルダ " + masterDir + " がありません（変換するマスタはありません）");
    }

    void LogConversion(const char* what, int converted, int masters, bool ok, const MasterFailure& failure)
    {
        log_.Event(std::string(what) + " " + std::to_string(converted) + " / " + std::to_string(masters) +
                   " ファイル " + (ok ? "成功" : "失敗"));
        if (ok)
            return;
        std::string left;
        for (const std::string& master : failure.NotConverted)
            left += (left.empty() ? "" : ", ") + master;
        log_.Event(std::string(what) + " 失敗: " + MasterFailureText(failure) + "  変換されていないマスタ " +
                   std::to_string(failure.NotConverted.size()) + " ファイル" + (left.empty() ? "" : ": " + left));
    }

    // Where and why a conversion stopped, for the log.
    static std::string MasterFailureText(const MasterFailure& failure)
    {
        static const char* const steps[] = {"を検索できません", "を開けません", "の作業ファイル temp.mst を作れません",
                                            "の変換した内容を書き込めません", "を変換した内容と置き換えられません"};
        std::string why;
        switch (failure.Error) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            why = "他のプログラムが使用中です。";
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            why = "ディスクの空きが足りません。";
            break;
        case ERROR_ACCESS_DENIED:
            why = "アクセスが拒否されました。";
            break;
        case ERROR_WRITE_PROTECT:
            why = "書き込み禁止です。";
            break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            why = "見つかりません。";
            break;
        }
        return failure.Path + steps[static_cast<int>(failure.Step)] + "（" + why + "エラー " +
            std::to_string(failure.Error) + "）";
    }

    const UpdateRequest& request_;
    const UpdatePlan& plan_;
    const SystemFiles& files_ = WindowsFiles();
    RunWaitCursor wait_;
    UpdateLog log_;
    CStatusWindow status_;
    std::string systemFolder_;   // the request's folder, completed by the checks
    std::string settingsName_;   // the settings file looked for, then the one found
    int kind_ = kNoSystemKind;
    std::string settingsPath_;
    std::string windowsFolder_;
    ArchiveLibrary library_;
    bool removable_ = false;
    int currentDisk_ = 1;
    bool checkedOnce_ = false;
    std::string checking_;   // the archive whose headers the checks read last
    bool written_ = false;   // something on the installed system was (or may have been) changed
};

}   // namespace

UpdateOutcome RunUpdate(const UpdateRequest& request) { return UpdateRunner(request).Run(); }
