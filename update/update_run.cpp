// The update run: validates the chosen folder, installs the plan's entries disk by disk through the
// archive library or by copying, stamps the settings file and converts the material masters.
#include "update/update_run.h"

#include <direct.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/plan.h"
#include "app/tovrin_view.h"
#include "framework/cfile.h"
#include "framework/handle.h"
#include "framework/mbstring.h"
#include "framework/profile.h"
#include "master/master.h"
#include "unlha32/unlha32_api.h"

std::string& ReplaceAllInPlace(std::string& text, const std::string& search, const std::string& replacement)
{
    if (search.empty())
        return text;
    size_t pos = 0;
    while ((pos = FindText(text, search, pos)) != std::string::npos) {
        text.replace(pos, search.size(), replacement);
        pos += replacement.size();
    }
    return text;
}

void EnsureFolder(const std::string& path)
{
    if (_access(path.c_str(), 0) != 0)
        _mkdir(path.c_str());
}

std::string DriveRootOf(const std::string& folder)
{
    if (folder.size() >= 2 && folder[1] == ':' && !IsLeadByte(static_cast<unsigned char>(folder[0])))
        return folder.substr(0, 2) + "\\";
    if (folder.size() > 2 && (folder[0] == '\\' || folder[0] == '/') && folder[1] == folder[0]) {
        // \\server\share\ : the root is the first two components after the leading pair.
        int seps = 0;
        for (size_t i = 2; i < folder.size(); i += CharLength(folder, i)) {
            if (folder[i] == '\\' || folder[i] == '/') {
                if (++seps == 2)
                    return folder.substr(0, i + 1);
            }
        }
        return folder + "\\";
    }
    return std::string();
}

std::string FileNameOf(const std::string& path)
{
    size_t sep = LastPathSeparator(path);
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    if (sep == std::string::npos && name.size() >= 2 && name[1] == ':' &&
        !IsLeadByte(static_cast<unsigned char>(name[0])))
        name.erase(0, 2);
    return name;
}

std::string FileTitleOf(const std::string& path)
{
    std::string name = FileNameOf(path);
    size_t dot = name.rfind('.');   // '.' is never the trail byte of a double-byte character
    return dot == std::string::npos ? name : name.substr(0, dot);
}

namespace {

// The application's hourglass for the whole run; every way out turns it off.
class RunWaitCursor {
public:
    explicit RunWaitCursor(CCmdTarget& target) : target_(target) { target_.BeginWaitCursor(); }
    ~RunWaitCursor() { target_.EndWaitCursor(); }
    RunWaitCursor(const RunWaitCursor&) = delete;
    RunWaitCursor& operator=(const RunWaitCursor&) = delete;
    // A message box shows the arrow; the run goes on with the hourglass afterwards.
    void Restore()
    {
        target_.EndWaitCursor();
        target_.BeginWaitCursor();
    }

private:
    CCmdTarget& target_;
};

// The archive library, loaded when the run needs it and taken by ordinal only.
class ArchiveLibrary {
public:
    // Loads the library beside the program (or on the search path); Usable() tells whether it came.
    void Load()
    {
        module_.reset(LoadLibraryA("UNLHA32.dll"));
        if (module_) {
            SetQuietMode = LhaEntryPoint<LhaSetQuietModeFn>(module_.get(), kLhaSetQuietModeOrdinal);
            SetWaitCursor = LhaEntryPoint<LhaSetWaitCursorFn>(module_.get(), kLhaSetWaitCursorOrdinal);
            RunCommand = LhaEntryPoint<LhaRunCommandFn>(module_.get(), kLhaRunCommandOrdinal);
        }
    }
    bool Usable() const { return SetQuietMode && SetWaitCursor && RunCommand; }

    LhaSetQuietModeFn SetQuietMode = nullptr;
    LhaSetWaitCursorFn SetWaitCursor = nullptr;
    LhaRunCommandFn RunCommand = nullptr;

private:
    UniqueModule module_;
};

std::string WindowsFolder()
{
    std::vector<char> buf(MAX_PATH + 1, '\0');
    UINT n = GetWindowsDirectoryA(buf.data(), static_cast<UINT>(buf.size()));
    if (n >= buf.size()) {
        buf.assign(n + 1, '\0');
        n = GetWindowsDirectoryA(buf.data(), static_cast<UINT>(buf.size()));
    }
    return n < buf.size() ? std::string(buf.data(), n) : std::string();
}

bool Exists(const std::string& path) { return _access(path.c_str(), 0) == 0; }

bool IsStartArchive(const PlanEntry& entry) { return entry.IsArchive() && FileTitleOf(entry.Name) == "START"; }

// One update run on the view's plan and target folder, step by step in the order the run takes them.
class UpdateRunner {
public:
    explicit UpdateRunner(CTovrinView& view) : view_(view), wait_(view), systemFolder_(view.TargetFolder) {}

    RunResult Run()
    {
        if (!ChooseSettingsFile()) {
            Tell("ｲﾝｽﾄｰﾙ先ﾌｫﾙﾀﾞが正しくないと思われます。", "エラー");
            return RunResult::Refused;
        }
        if (!IdentifyTarget()) {
            Tell("このバージョンへの更新はできません。", "エラー");
            return RunResult::Refused;
        }
        settingsPath_ = systemFolder_ + view_.SettingsFileName;
        if (!LoadArchiveLibrary())
            return RunResult::EndedUntouched;
        for (PlanEntry& entry : view_.Entries) {
            if (!BringDiskIn(entry)) {
                Tell("ｱｯﾌﾟﾃﾞｲﾄを取消しました。", "確認");
                return Ended();
            }
            if (!InstallEntry(entry))
                return Ended();
        }
        StampSettingsFile();
        ConvertMasters();
        Tell("システムは正常に更新されました。", "確認");
        return RunResult::Completed;
    }

private:
    // A message box owned by the view; the answer.
    int Tell(const std::string& text, const char* caption, UINT type = MB_OK)
    {
        int answer = ::MessageBoxA(view_.m_hWnd, text.c_str(), caption, type);
        wait_.Restore();
        return answer;
    }

    // How a run that stops before its end left the system.
    RunResult Ended() const { return written_ ? RunResult::EndedPartly : RunResult::EndedUntouched; }

    // The plan's settings file, or when the plan says "NULL" (and on every later run after such a
    // pick) corvik1.ini, then dremola1.ini. The folder text may be completed on the way.
    bool ChooseSettingsFile()
    {
        if (view_.SettingsFileName != "NULL" && !view_.SettingsNamePicked)
            return view_.CheckTargetFolder(systemFolder_, view_.SettingsFileName);
        view_.SettingsNamePicked = true;
        view_.SettingsFileName = "corvik1.ini";
        if (view_.CheckTargetFolder(systemFolder_, view_.SettingsFileName))
            return true;
        systemFolder_ = view_.TargetFolder;
        view_.SettingsFileName = "dremola1.ini";
        return view_.CheckTargetFolder(systemFolder_, view_.SettingsFileName);
    }

    // The installation carries the marker files of a system this update applies to, and its kind
    // is one the plan knows.
    bool IdentifyTarget()
    {
        if (!view_.CheckInstalledFiles(systemFolder_, view_.SettingsFileName))
            return false;
        view_.SystemKind = view_.IdentifySystemKind(systemFolder_, view_.SettingsFileName);
        return view_.SystemKind != NoSystemKind;
    }

    bool LoadArchiveLibrary()
    {
        windowsFolder_ = WindowsFolder();
        library_.Load();
        if (!library_.Usable()) {
            Tell("アーカイブライブラリ UNLHA32.DLL を読み込めませんでした。\n更新用ディスク1枚目に UNLHA32.DLL があるか確認してください。",
                 "確認");
            return false;
        }
        library_.SetQuietMode(0);
        library_.SetWaitCursor(1);
        // The drive type belongs to the drive, not to a folder on it.
        const std::string sourceRoot = DriveRootOf(SourceDir);
        removable_ = GetDriveTypeA(sourceRoot.empty() ? nullptr : sourceRoot.c_str()) == DRIVE_REMOVABLE;
        return true;
    }

    // Asks for the entry's disk when it lives on another one of a removable medium, until the
    // entry's own file is there. False when the user cancels.
    bool BringDiskIn(const PlanEntry& entry)
    {
        if (entry.Disk == 1 || entry.Disk == currentDisk_ || !removable_)
            return true;
        char prompt[128];
        snprintf(prompt, sizeof prompt, "%d 枚目のｱｯﾌﾟﾃﾞｲﾄFDをｾｯﾄしてください。", entry.Disk);
        // The archive for an archive entry, the file itself for a single file.
        const std::string probe = SourceDir + entry.Name + (entry.IsArchive() ? ".lzh" : "");
        do {
            if (Tell(prompt, "確認", MB_OKCANCEL) != IDOK)
                return false;
        } while (!Exists(probe));
        currentDisk_ = entry.Disk;
        return true;
    }

    bool InstallEntry(PlanEntry& entry)
    {
        const std::string destination = systemFolder_ + entry.Destination;
        EnsureFolder(destination);
        return entry.IsArchive() ? ExtractArchive(entry, destination) : CopySingleFile(entry, destination);
    }

    // A START archive is the one for the identified kind (its number appended to the name), and
    // stamps the new version before it is extracted.
    bool ExtractArchive(PlanEntry& entry, const std::string& destination)
    {
        if (IsStartArchive(entry)) {
            const int kind = view_.SystemKind;
            if ((kind >= MakerOneKind && kind <= LastTitleKind) || kind == OtherMakerKind)
                entry.Name += std::to_string(kind);
            if (!view_.NewVersion.empty() && kind <= LastTitleKind)
                WritePrivateProfileStringA("SYSTEM", "Version", view_.NewVersion.c_str(), settingsPath_.c_str());
        }
        const std::string command =
            "e -mcw" + windowsFolder_ + " \"" + SourceDir + entry.Name + "\" \"" + destination + "\"";
        char output[256] = {};
        written_ = true;
        if (library_.RunCommand(view_.m_hWnd, command.c_str(), output, sizeof output) != 0) {
            output[sizeof output - 1] = '\0';
            Tell(output, "確認");
            return false;
        }
        return true;
    }

    // A single file replaces its target, which is left with normal attributes and the time stamps
    // it had on the medium.
    bool CopySingleFile(const PlanEntry& entry, const std::string& destination)
    {
        const std::string source = SourceDir + entry.Name;
        const std::string target = destination + FileNameOf(source);
        written_ = true;
        if (!CopyFileA(source.c_str(), target.c_str(), FALSE)) {
            Tell(target + "の更新に失敗しました。", "確認");
            return false;
        }
        CFileStatus status;
        if (!CFile::GetStatus(target, status)) {
            Tell(target + "の属性更新に失敗しました。", "確認");
            return false;
        }
        status.m_attribute = 0;
        if (!CFile::SetStatus(target, status)) {
            Tell(target + "の属性更新に失敗しました。", "確認");
            return false;
        }
        return true;
    }

    // The era, the new version in the title, and the system's category.
    void StampSettingsFile()
    {
        WritePrivateProfileStringA("SYSTEM", "GENGOU", "令和", settingsPath_.c_str());
        if (!view_.NewVersion.empty()) {
            std::string title = ReadProfileText(settingsPath_, "SYSTEM", "TITLE", "");
            ReplaceAllInPlace(title, "8.0S", view_.NewVersion);
            WritePrivateProfileStringA("SYSTEM", "TITLE", title.c_str(), settingsPath_.c_str());
        }
        static const char* const categoryKeys[] = {"種別電気", "種別水道", "種別設備", "種別建築"};
        const int category = atoi(view_.SystemCategory.c_str());
        if (category >= 1 && category <= 4)
            WritePrivateProfileStringA("SYSTEM", categoryKeys[category - 1], "1", settingsPath_.c_str());
    }

    // The material masters always come from corvik1.ini's folder setting, whatever the settings file.
    void ConvertMasters()
    {
        if (atoi(view_.MasterAdjustFlag.c_str()) != 1)
            return;
        const std::string masterSettings = systemFolder_ + "corvik1.ini";
        if (ConvertMaterialSizes(masterSettings) == 0)
            Tell("材料ｻｲｽﾞ変換が正常に更新されませんでした。", "確認");
        if (ConvertMaterialTypes(masterSettings) == 0)
            Tell("材料ﾀｲﾌﾟ変換が正常に更新されませんでした。", "確認");
    }

    CTovrinView& view_;
    RunWaitCursor wait_;
    std::string systemFolder_;   // TargetFolder, completed by the checks
    std::string settingsPath_;
    std::string windowsFolder_;
    ArchiveLibrary library_;
    bool removable_ = false;
    int currentDisk_ = 1;
    bool written_ = false;       // something on the installed system was (or may have been) changed
};

}  // namespace

RunResult CTovrinView::UpdateRun()
{
    return UpdateRunner(*this).Run();
}
