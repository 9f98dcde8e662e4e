#include "update/preflight.h"

#include <windows.h>

#include "framework/format.h"
#include "framework/handle.h"
#include "framework/sjis_text.h"
#include "lha/archive.h"
#include "lha/names.h"
#include "unlha32/unlha32_api.h"

namespace {

// The cluster of a drive whose cluster size cannot be told: NTFS's on every drive of today's size.
constexpr uint64_t kCommonClusterBytes = 4096;

// An archive file read through a Windows file handle.
class FileSource : public lha::Source {
public:
    explicit FileSource(const std::string& path)
        : file_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr))
    {
        LARGE_INTEGER size;
        if (file_ && GetFileSizeEx(file_.get(), &size))
            size_ = static_cast<uint64_t>(size.QuadPart);
    }
    bool IsOpen() const { return static_cast<bool>(file_); }
    uint64_t size() const override { return size_; }
    long long read_at(uint64_t offset, void* buffer, size_t size) override
    {
        if (offset >= size_)
            return 0;
        if (size > size_ - offset)
            size = static_cast<size_t>(size_ - offset);
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!ReadFile(file_.get(), buffer, static_cast<DWORD>(size), &got, &at))
            return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
        return got;
    }

private:
    UniqueFile file_;
    uint64_t size_ = 0;
};

// The last component of a member's path ('/' separated once read).
std::string LastComponent(const std::string& path)
{
    size_t start = 0;
    for (size_t i = 0; i < path.size(); i += lha::sjis_char_length(path, i))
        if (path[i] == '/')
            start = i + 1;
    return path.substr(start);
}

}   // namespace

bool ForecastArchive(const std::string& archivePath, const std::string& destination, WriteForecast& forecast,
                     const ForecastProgress& progress)
{
    if (progress)
        progress(archivePath);
    FileSource source(archivePath);
    if (!source.IsOpen())
        return false;
    const std::string folder = AsFolder(destination);
    lha::Archive archive(source);
    lha::Entry entry;
    WriteForecast found;
    while (archive.next(entry)) {
        if (progress)
            progress(archivePath);
        if (entry.method == lha::Method::Directory)
            continue;
        const std::string name = LastComponent(entry.path);
        if (name.empty())
            continue;
        found.Targets.push_back(folder + name);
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
    if (GetFileAttributesExA(source.c_str(), GetFileExInfoStandard, &data))
        forecast.Sizes.push_back((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

std::string FirstFileInUse(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        // No sharing offered: any other handle that reads, writes or locks the file makes this fail.
        const DWORD access = attributes & FILE_ATTRIBUTE_READONLY ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        UniqueFile file(CreateFileA(path.c_str(), access, 0, nullptr, OPEN_EXISTING, 0, nullptr));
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
    const char* const rootPath = root.empty() ? nullptr : root.c_str();
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(asked.c_str(), &available, nullptr, nullptr) &&
        !GetDiskFreeSpaceExA(rootPath, &available, nullptr, nullptr))
        return false;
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
    if (!search)
        return files;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || LhaIsWorkFileName(found.cFileName))
            continue;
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
    if (bytes >= 1024 * 1024)
        FormatText(text, sizeof text, "%.1f MB", bytes / (1024.0 * 1024.0));
    else if (bytes >= 1024)
        FormatText(text, sizeof text, "%I64u KB", static_cast<unsigned long long>((bytes + 1023) / 1024));
    else
        FormatText(text, sizeof text, "%I64u バイト", static_cast<unsigned long long>(bytes));
    return text;
}
