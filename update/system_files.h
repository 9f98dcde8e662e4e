// The installed system's disk for the rulebook (update/rules.h), through Win32: existence as the
// C runtime's _access tells it, settings keys through the profile functions, folders listed with
// the directory search. And what else the run asks of the machine: the Windows folder, the drive
// type, a folder made.
#pragma once
#include "update/rules.h"

class WindowsSystemFiles : public SystemFiles {
public:
    bool Exists(const std::string& path) const override;
    std::string ReadKey(const std::string& iniPath, const std::string& section, const std::string& key,
                        const std::string& fallback) const override;
    bool ListFiles(const std::string& folder, std::vector<std::string>& names) const override;
};

// The one instance the program needs.
const SystemFiles& WindowsFiles();

// The Windows folder, whatever its length ("" when it cannot be told).
std::string WindowsFolder();

// True when the folder lies on drive A: or B: and that drive takes removable disks: the only media
// whose later disks are asked for. On any other drive (a USB stick, a card reader, a hard disk, a
// network folder) the medium is one folder with the files of every disk.
bool IsFloppyDrive(const std::string& folder);

// Creates the folder (one level) when nothing exists under the path; errors are ignored.
void EnsureFolder(const std::string& path);
