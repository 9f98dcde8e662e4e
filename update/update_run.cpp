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
#include "framework/mbstring.h"
#include "framework/profile.h"
#include "master/master.h"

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
    // A message box shows the arrow; the run goes on with the hourglass afterwards.
    void Restore()
    {
        target_.EndWaitCursor();
        target_.BeginWaitCursor();
    }

private:
    CCmdTarget& target_;
};

typedef int(WINAPI* ModeSetter)(int);
typedef int(WINAPI* CommandEntry)(HWND, LPCSTR, LPSTR, DWORD);

// The archive library, loaded when the run needs it and taken by ordinal only.
class ArchiveLibrary {
public:
    ArchiveLibrary() : module_(LoadLibraryA("UNLHA32.dll"))
    {
        if (module_) {
            setMode6_ = reinterpret_cast<ModeSetter>(GetProcAddress(module_, MAKEINTRESOURCEA(6)));
            setMode8_ = reinterpret_cast<ModeSetter>(GetProcAddress(module_, MAKEINTRESOURCEA(8)));
            command_ = reinterpret_cast<CommandEntry>(GetProcAddress(module_, MAKEINTRESOURCEA(301)));
        }
    }
    ~ArchiveLibrary()
    {
        if (module_)
            FreeLibrary(module_);
    }
    bool Usable() const { return setMode6_ && setMode8_ && command_; }
    ModeSetter setMode6_ = nullptr;
    ModeSetter setMode8_ = nullptr;
    CommandEntry command_ = nullptr;

private:
    HMODULE module_;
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

}  // namespace

int CTovrinView::UpdateRun()
{
    RunWaitCursor wait(*this);
    auto message = [&](const std::string& text, const char* caption, UINT type = MB_OK) {
        int answer = ::MessageBoxA(m_hWnd, text.c_str(), caption, type);
        wait.Restore();
        return answer;
    };

    std::string systemFolder = TargetFolder;

    // The settings file: the plan's name, or when the plan says "NULL" (and on every later run
    // after such a pick) corvik1.ini, then dremola1.ini.
    int found;
    if (SettingsFileName != "NULL" && !SettingsNamePicked) {
        found = CheckTargetFolder(systemFolder, SettingsFileName);
    } else {
        SettingsNamePicked = true;
        SettingsFileName = "corvik1.ini";
        found = CheckTargetFolder(systemFolder, SettingsFileName);
        if (found == 0) {
            systemFolder = TargetFolder;
            SettingsFileName = "dremola1.ini";
            found = CheckTargetFolder(systemFolder, SettingsFileName);
        }
    }
    if (found != 1) {
        message("ｲﾝｽﾄｰﾙ先ﾌｫﾙﾀﾞが正しくないと思われます。", "エラー");
        return 0;
    }
    if (CheckInstalledFiles(systemFolder, SettingsFileName) != 1) {
        message("このバージョンへの更新はできません。", "エラー");
        return 0;
    }
    SystemKind = IdentifySystemKind(systemFolder, SettingsFileName);
    if (SystemKind == -1) {
        message("このバージョンへの更新はできません。", "エラー");
        return 0;
    }

    const std::string settingsPath = systemFolder + SettingsFileName;
    const std::string windowsFolder = WindowsFolder();
    ArchiveLibrary library;
    if (!library.Usable()) {
        message("アーカイブライブラリ UNLHA32.DLL を読み込めませんでした。\n更新用ディスク1枚目に UNLHA32.DLL があるか確認してください。",
                "確認");
        return 1;
    }
    library.setMode6_(0);
    library.setMode8_(1);
    int currentDisk = 1;

    // The drive type belongs to the drive, not to a folder on it.
    const std::string sourceRoot = DriveRootOf(SourceDir);
    const bool removable =
        GetDriveTypeA(sourceRoot.empty() ? nullptr : sourceRoot.c_str()) == DRIVE_REMOVABLE;

    for (int i = 0; i < EntryCount; ++i) {
        const int disk = DiskNumbers[i];
        if (disk != 1 && disk != currentDisk && removable) {
            char prompt[128];
            snprintf(prompt, sizeof prompt, "%d 枚目のｱｯﾌﾟﾃﾞｲﾄFDをｾｯﾄしてください。", disk);
            // The entry's own file tells that its disk is in: the archive for an archive entry,
            // the file itself for a single file.
            const std::string probe = SourceDir + ArchiveNames[i] + (Kinds[i] == 1 ? ".lzh" : "");
            for (;;) {
                if (message(prompt, "確認", MB_OKCANCEL) != IDOK) {
                    message("ｱｯﾌﾟﾃﾞｲﾄを取消しました。", "確認");
                    return 1;
                }
                if (Exists(probe))
                    break;
            }
            currentDisk = disk;
        }

        const std::string destination = systemFolder + DestFolders[i];
        EnsureFolder(destination);

        if (Kinds[i] == 1) {
            if (FileTitleOf(ArchiveNames[i]) == "START") {
                if ((SystemKind >= 0 && SystemKind <= 15) || SystemKind == 99)
                    ArchiveNames[i] += std::to_string(SystemKind);
                if (!NewVersion.empty() && SystemKind <= 15)
                    WritePrivateProfileStringA("SYSTEM", "Version", NewVersion.c_str(), settingsPath.c_str());
            }
            std::string command = "e -mcw" + windowsFolder + " \"" + SourceDir + ArchiveNames[i] + "\" \"" +
                                  destination + "\"";
            char output[256] = {};
            if (library.command_(m_hWnd, command.c_str(), output, sizeof output) != 0) {
                output[sizeof output - 1] = '\0';
                message(output, "確認");
                return 1;
            }
        } else {
            const std::string source = SourceDir + ArchiveNames[i];
            const std::string target = destination + FileNameOf(source);
            if (!CopyFileA(source.c_str(), target.c_str(), FALSE)) {
                message(target + "の更新に失敗しました。", "確認");
                return 1;
            }
            CFileStatus status;
            if (!CFile::GetStatus(target, status)) {
                message(target + "の属性更新に失敗しました。", "確認");
                return 1;
            }
            status.m_attribute = 0;
            if (!CFile::SetStatus(target, status)) {
                message(target + "の属性更新に失敗しました。", "確認");
                return 1;
            }
        }
    }

    WritePrivateProfileStringA("SYSTEM", "GENGOU", "令和", settingsPath.c_str());
    if (!NewVersion.empty()) {
        std::string title = ReadProfileText(settingsPath, "SYSTEM", "TITLE", "");
        ReplaceAllInPlace(title, "8.0S", NewVersion);
        WritePrivateProfileStringA("SYSTEM", "TITLE", title.c_str(), settingsPath.c_str());
    }
    static const char* const categoryKeys[] = {"種別電気", "種別水道", "種別設備", "種別建築"};
    int category = atoi(SystemCategory.c_str());
    if (category >= 1 && category <= 4)
        WritePrivateProfileStringA("SYSTEM", categoryKeys[category - 1], "1", settingsPath.c_str());

    if (atoi(MasterAdjustFlag.c_str()) == 1) {
        const std::string masterSettings = systemFolder + "corvik1.ini";
        if (ConvertMaterialSizes(masterSettings) == 0)
            message("材料ｻｲｽﾞ変換が正常に更新されませんでした。", "確認");
        if (ConvertMaterialTypes(masterSettings) == 0)
            message("材料ﾀｲﾌﾟ変換が正常に更新されませんでした。", "確認");
    }

    message("システムは正常に更新されました。", "確認");
    return 1;
}
