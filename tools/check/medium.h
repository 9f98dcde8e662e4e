// The update medium as the checker sees it: one folder, or the folders of the floppy disks in
// order, with their files found the way the program finds them on FAT (letters in any case).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/check/host.h"

namespace check {

// A floppy disk's room: 512-byte clusters and root directory entries (FAT12).
struct Capacity {
    bool limited = false;
    uint64_t clusters = 0;
    unsigned rootEntries = 0;   // 0: no limit of its own
    std::string label;          // as the user named it
};
// "1440k" (and "1.44m"), a number of bytes (suffix k or m allowed), or "none"; false when unknown.
bool ParseCapacity(const std::string& text, Capacity& capacity);
Capacity FloppyCapacity();

// What one disk takes on a FAT12 floppy.
struct DiskUse {
    uint64_t bytes = 0;
    uint64_t clusters = 0;
    unsigned rootEntries = 0;
};

struct Medium {
    std::vector<std::string> folders;   // disk 1 first; one folder holds every disk's files
    bool FolderMedium() const { return folders.size() == 1; }
    int Disks() const { return static_cast<int>(folders.size()); }
    // The folder that holds disk n's files (1-based), or "" when the medium has no such disk.
    std::string FolderOf(int disk) const;
};

// Finds a relative path (Shift-JIS, '\' separators) below a folder, letters in any case. Fills the
// item and its full path.
bool FindFile(const std::string& folder, const std::string& sjisPath, FolderItem* item = nullptr,
              std::string* fullPath = nullptr);
// The same for a name already in the file system's encoding, directly in the folder.
bool FindNative(const std::string& folder, const std::string& name, FolderItem* item = nullptr,
                std::string* fullPath = nullptr);

DiskUse MeasureDisk(const std::string& folder);

}   // namespace check
