/*
 * Finds files on the medium and works out the room a disk's files would take on a FAT12 floppy.
 * FindFile walks a Shift-JIS relative path component by component through FindNative, which lists
 * a folder and compares NameKey forms so letter case does not matter. MeasureDisk recurses through
 * a folder, adding file bytes, clusters per file and clusters for each subfolder's directory
 * entries. Root entries are counted apart because the root's table has fixed room. ParseCapacity
 * and FloppyCapacity give the limits these totals are checked against.
 */
#include "tools/check/medium.h"

#include <cstdlib>

#include "framework/sjis_text.h"

namespace check {

namespace {
constexpr uint64_t kClusterBytes = 512;

// Directory entries a name takes: one, and the long-name entries (13 characters each) when it is
// not an upper-case 8.3 name.
unsigned EntriesFor(const std::string& name)
{
    const size_t dot = name.rfind('.');
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // A short name needs a base of 1 to 8 characters, at most 3 in the extension, and no second
    // dot.
    bool shortName =
        !base.empty() && base.size() <= 8 && ext.size() <= 3 && name != "." && base.find('.') == std::string::npos;
    // Lower-case letters, these punctuation marks or any byte of 0x80 or more rule out a short
    // name, so every non-ASCII name needs long-name entries.
    for (char c : name)
        if ((c >= 'a' && c <= 'z') || c == ' ' || c == '+' || c == ',' || c == ';' || c == '=' || c == '[' ||
            c == ']' || static_cast<unsigned char>(c) >= 0x80)
            shortName = false;
    if (shortName)
        return 1;
    size_t units = 0;   // characters, counted as UTF-16 units would be
    // Counts the bytes that are not UTF-8 continuation bytes, so each character counts once.
    for (size_t i = 0; i < name.size(); ++i)
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80)
            ++units;
    // Rounded up: "readme.txt" (lower case, 10 characters) takes 1 + 1 = 2 entries, and a
    // 20-character name takes 1 + 2 = 3.
    return 1 + static_cast<unsigned>((units + 12) / 13);
}

// Rounded up: 0 bytes take 0 clusters, and 513 bytes take 2.
uint64_t ClustersFor(uint64_t bytes) { return (bytes + kClusterBytes - 1) / kClusterBytes; }

void Measure(const std::string& folder, bool root, DiskUse& use)
{
    std::vector<FolderItem> items;
    // A folder that cannot be listed adds nothing.
    if (!ListFolder(folder, items))
        return;
    // A subfolder's table also holds "." and "..".
    unsigned entries = root ? 0 : 2;   // "." and ".."
    for (const FolderItem& item : items) {
        entries += EntriesFor(item.name);
        if (item.folder) {
            Measure(JoinPath(folder, item.name), false, use);
        } else {
            use.bytes += item.size;
            use.clusters += ClustersFor(item.size);
        }
    }
    // Root entries are only counted, because the root's table has its own room. A subfolder's
    // 32-byte entries take clusters: 20 entries are 640 bytes, which take 2 clusters.
    if (root)
        use.rootEntries = entries;
    else
        use.clusters += ClustersFor(uint64_t(entries) * 32);
}
}   // namespace

Capacity FloppyCapacity()
{
    Capacity c;
    c.limited = true;
    c.clusters = 2847;
    c.rootEntries = 224;
    c.label = "1.44MB";
    return c;
}

bool ParseCapacity(const std::string& text, Capacity& capacity)
{
    // Compared after ASCII upper-casing, so "none", "1440k" and "1.44mb" work in any case.
    const std::string t = UpperAscii(text);
    if (t == "NONE") {
        capacity = Capacity();
        capacity.label = "none";
        return true;
    }
    if (t == "1440K" || t == "1.44M" || t == "1.44MB") {
        capacity = FloppyCapacity();
        return true;
    }
    char* end = nullptr;
    // Base-10 digits first; text with no leading digits is refused. The suffix must be exactly K,
    // KB, M or MB: "2M" gives 2097152 bytes, which is 4096 clusters.
    const unsigned long long n = strtoull(t.c_str(), &end, 10);
    if (end == t.c_str())
        return false;
    const std::string suffix = end;
    unsigned long long bytes = n;
    if (suffix == "K" || suffix == "KB")
        bytes = n * 1024;
    else if (suffix == "M" || suffix == "MB")
        bytes = n * 1024 * 1024;
    else if (!suffix.empty())
        return false;
    capacity = Capacity();
    capacity.limited = true;
    // Rounded down, so 1000 bytes give 1 cluster. Zero bytes return false, though capacity has
    // already been overwritten.
    capacity.clusters = bytes / kClusterBytes;
    capacity.label = text;
    return bytes > 0;
}

std::string Medium::FolderOf(int disk) const
{
    // With one folder, every disk number maps to it, even numbers out of range.
    if (FolderMedium())
        return folders[0];
    return disk >= 1 && disk <= Disks() ? folders[disk - 1] : std::string();
}

bool FindNative(const std::string& folder, const std::string& name, FolderItem* item, std::string* fullPath)
{
    std::vector<FolderItem> items;
    if (!ListFolder(folder, items))
        return false;
    // The first item in listing order whose key matches wins.
    const std::string key = NameKey(name);
    for (const FolderItem& it : items) {
        if (NameKey(it.name) == key) {
            if (item)
                *item = it;
            if (fullPath)
                *fullPath = JoinPath(folder, it.name);
            return true;
        }
    }
    return false;
}

bool FindFile(const std::string& folder, const std::string& sjisPath, FolderItem* item, std::string* fullPath)
{
    const std::vector<std::string> parts = PathComponents(sjisPath);
    if (parts.empty())
        return false;
    std::string at = folder;
    for (size_t i = 0; i < parts.size(); ++i) {
        FolderItem found;
        std::string path;
        if (!FindNative(at, Native(parts[i]), &found, &path))
            return false;
        if (i + 1 < parts.size()) {
            // Any component before the last must be a folder; finding a file there fails the path.
            if (!found.folder)
                return false;
        } else {
            if (item)
                *item = found;
            if (fullPath)
                *fullPath = path;
        }
        // The next component is searched below the matched name as it is actually spelt.
        at = path;
    }
    return true;
}

DiskUse MeasureDisk(const std::string& folder)
{
    DiskUse use;
    Measure(folder, true, use);
    return use;
}

}   // namespace check
