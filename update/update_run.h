// Helpers of the update run that other code and the tests use directly.
#pragma once
#include <string>

// Creates the folder (one level) when nothing exists under the path; errors are ignored.
void EnsureFolder(const std::string& path);

// True when the folder lies on drive A: or B: and that drive takes removable disks: the only media
// whose later disks are asked for. On any other drive (a USB stick, a card reader, a hard disk, a
// network folder) the medium is one folder with the files of every disk.
bool IsFloppyDrive(const std::string& folder);
