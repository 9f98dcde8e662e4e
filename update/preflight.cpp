/*
 * Makes the Windows checks that run before writes. ForecastArchive walks an archive's headers
 * through lha::Archive over a file handle and lists each member's target path and size;
 * ForecastFile adds one copied file to the same forecast. FirstFileInUse tries exclusive opens on
 * the targets to find one held elsewhere. RoomOfDrive and BytesOnDisk give the free bytes and the
 * total rounded up to whole clusters, for the caller to compare. FilesIn takes a snapshot of a
 * folder so that a failed extraction can be checked for changes, and FormatBytes writes counts for
 * messages.
 */
#include "update/preflight.h"

#include <windows.h>

#include "framework/format.h"
#include "framework/handle.h"
#include "framework/handle_source.h"
#include "framework/sjis_text.h"
#include "framework/work_file.h"
#include "lha/archive.h"
#include "lha/names.h"
#include "update/rules.h"

namespace {

// The cluster of a drive whose cluster size cannot be told: NTFS's on every drive of today's size.
constexpr uint64_t kCommonClusterBytes = 4096;

}   // namespace

bool ForecastArchive(const std::string& archivePath, const std::string& destination, WriteForecast& forecast,
                     const ForecastProgress& progress)
{
    // This call comes before the file is opened, so the caller can show the archive's name even
    // when the open then fails.
    if (progress)
        progress(archivePath);
    UniqueFile file(CreateFileA(archivePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file.get(), &size))
        return false;
    HandleSource source(file.get(), static_cast<uint64_t>(size.QuadPart));
    lha::Archive archive(source);
    lha::Entry entry;
    // Members are gathered here and added to forecast only after the whole listing succeeds, so an
    // archive that fails adds nothing.
    WriteForecast found;
    while (archive.next(entry)) {
        if (progress)
            progress(archivePath);
        // Folder entries, and members whose path has no file-name part, are skipped, matching how
        // the 'e' command drops folders.
        if (entry.method == lha::Method::Directory)
            continue;
        if (lha::member_file_name(entry.path).empty())
            continue;
        found.Targets.push_back(MemberTargetOf(destination, entry.path));
        // original_size is the member's size once extracted.
        found.Sizes.push_back(entry.original_size);
    }
    if (archive.error() != lha::Error::None)
        return false;
    forecast.Targets.insert(forecast.Targets.end(), found.Targets.begin(), found.Targets.end());
    forecast.Sizes.insert(forecast.Sizes.end(), found.Sizes.begin(), found.Sizes.end());
    return true;
}

void ForecastFile(const std::string& source, const std::string& target, WriteForecast& forecast)
{
    forecast.Targets.push_back(target);
    WIN32_FILE_ATTRIBUTE_DATA data;
    // When the source cannot be queried, the target is still listed but gets no size, so Sizes can
    // hold fewer items than Targets.
    if (GetFileAttributesExA(source.c_str(), GetFileExInfoStandard, &data))
        forecast.Sizes.push_back((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

std::string FirstFileInUse(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        // Missing paths and folders are skipped, since there is nothing to hold.
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        // No sharing offered: any other handle that reads, writes or locks the file makes this fail.
        const DWORD access = attributes & FILE_ATTRIBUTE_READONLY ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        UniqueFile file(CreateFileA(path.c_str(), access, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        // Only sharing and lock violations count as in use; any other failure, such as access
        // denied, moves on to the next path.
        if (!file && (GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_LOCK_VIOLATION))
            return path;
    }
    return std::string();
}

bool RoomOfDrive(const std::string& folder, uint64_t& freeBytes, uint64_t& clusterBytes)
{
    // The folder itself first: a folder may lie on a volume of its own (a mounted folder); then the
    // root of its drive.
    const std::string asked = AsFolder(folder);
    const std::string root = DriveRootOf(folder);
    // An empty root becomes a null pointer, which the disk-space calls take as the root of the
    // current drive.
    const char* const rootPath = root.empty() ? nullptr : root.c_str();
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(asked.c_str(), &available, nullptr, nullptr) &&
        !GetDiskFreeSpaceExA(rootPath, &available, nullptr, nullptr))
        return false;
    // This is the free space available to the calling user, which can be less than the drive's
    // total free space.
    freeBytes = available.QuadPart;
    clusterBytes = 0;
    // The free clusters it gives are not used: on a large drive they stop at 2 GB.
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (GetDiskFreeSpaceA(asked.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) ||
        GetDiskFreeSpaceA(rootPath, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        clusterBytes = static_cast<uint64_t>(sectorsPerCluster) * bytesPerSector;
    if (clusterBytes == 0)
        clusterBytes = kCommonClusterBytes;
    return true;
}

uint64_t BytesOnDisk(const std::vector<uint64_t>& sizes, uint64_t clusterBytes)
{
    // A cluster size of 0 becomes 1, which gives exact byte totals and avoids dividing by zero.
    if (clusterBytes == 0)
        clusterBytes = 1;
    uint64_t total = 0;
    for (uint64_t size : sizes)
        total += (size + clusterBytes - 1) / clusterBytes * clusterBytes;
    return total;
}

FolderFiles FilesIn(const std::string& folder)
{
    FolderFiles files;
    WIN32_FIND_DATAA found;
    UniqueFind search(FindFirstFileA((AsFolder(folder) + "*").c_str(), &found));
    // A folder that cannot be listed gives an empty map.
    if (!search)
        return files;
    do {
        // Work files are left out so that the library's own temporary files do not look like a
        // change.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsWorkFileName(found.cFileName))
            continue;
        // Each name is stored as found, and the size, write time and attributes are packed into
        // one tuple, so comparing two snapshots catches a change in any of the three.
        files[found.cFileName] = std::make_tuple(
            (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
            (static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime,
            static_cast<uint32_t>(found.dwFileAttributes));
    } while (FindNextFileA(search.get(), &found));
    return files;
}

std::string FormatBytes(uint64_t bytes)
{
    char text[32];
    // 1048576 bytes gives "1.0 MB". Kilobytes round up: 1536 gives (1536+1023)/1024 = 2, so "2
    // KB".
    if (bytes >= 1024 * 1024)
        FormatText(text, sizeof text, "%.1f MB", bytes / (1024.0 * 1024.0));
    else if (bytes >= 1024)
        FormatText(text, sizeof text, "%I64u KB", static_cast<unsigned long long>((bytes + 1023) / 1024));
    else
        FormatText(text, sizeof text, "%I64u バイト", static_cast<unsigned long long>(bytes));
    return text;
}
