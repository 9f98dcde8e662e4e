/*
 * Implements the SystemFiles interface over the C runtime and Win32, plus helpers for the Windows
 * folder, floppy detection and folder creation. Existence is _access in mode 0, keys come from
 * ReadProfileText with the given fallback, and ListFiles searches the pattern folder + "*" with no
 * separator added. WindowsFiles hands out one function-local static instance.
 */
#include "update/system_files.h"

#include <direct.h>
#include <io.h>
#include <windows.h>

#include <vector>

#include "framework/profile.h"
#include "framework/sjis_text.h"
#include "master/master.h"

bool WindowsSystemFiles::Exists(const std::string& path) const { return _access(path.c_str(), 0) == 0; }

std::string WindowsSystemFiles::ReadKey(const std::string& iniPath, const std::string& section, const std::string& key,
                                        const std::string& fallback) const
{
    return ReadProfileText(iniPath, section.c_str(), key.c_str(), fallback.c_str());
}

bool WindowsSystemFiles::ListFiles(const std::string& folder, std::vector<std::string>& names) const
{
    return FindMasterFiles(folder + "*", names);
}

const SystemFiles& WindowsFiles()
{
    static const WindowsSystemFiles files;
    return files;
}

std::string WindowsFolder()
{
    std::vector<char> buf(MAX_PATH + 1, '\0');
    UINT n = GetWindowsDirectoryA(buf.data(), static_cast<UINT>(buf.size()));
    // A buffer too small makes the call return the size it needs, terminator included, so the
    // retry allocates n + 1.
    if (n >= buf.size()) {
        buf.assign(n + 1, '\0');
        n = GetWindowsDirectoryA(buf.data(), static_cast<UINT>(buf.size()));
    }
    // A second shortfall yields "".
    return n < buf.size() ? std::string(buf.data(), n) : std::string();
}

bool IsFloppyDrive(const std::string& folder)
{
    // The drive type belongs to the drive, not to a folder on it.
    const std::string root = DriveRootOf(folder);
    // Only a three-character root such as "A:\" gives a letter; any other root gives none and so
    // is never a floppy.
    const char letter = root.size() == 3 ? root[0] : '\0';
    const bool floppyLetter = letter == 'A' || letter == 'a' || letter == 'B' || letter == 'b';
    return floppyLetter && GetDriveTypeA(root.c_str()) == DRIVE_REMOVABLE;
}

void EnsureFolder(const std::string& path)
{
    if (_access(path.c_str(), 0) != 0)
        _mkdir(path.c_str());
}
