// Helpers of the update run that other code and the tests use directly.
#pragma once
#include <string>

// Replaces every occurrence of search by replacement, left to right; inserted text is never searched
// again. Occurrences start on character boundaries. Returns the text.
std::string& ReplaceAllInPlace(std::string& text, const std::string& search, const std::string& replacement);

// Creates the folder (one level) when nothing exists under the path; errors are ignored.
void EnsureFolder(const std::string& path);

// Root of the drive that a folder path lies on ("A:\" for "A:" or "A:\upd\", "\\srv\share\" for a
// network path), empty when the path names no drive.
std::string DriveRootOf(const std::string& folder);

// True when the folder lies on drive A: or B: and that drive takes removable disks: the only media
// whose later disks are asked for. On any other drive (a USB stick, a card reader, a hard disk, a
// network folder) the medium is one folder with the files of every disk.
bool IsFloppyDrive(const std::string& folder);

// The file name part of a path without folder and extension, and with extension.
std::string FileTitleOf(const std::string& path);
std::string FileNameOf(const std::string& path);
