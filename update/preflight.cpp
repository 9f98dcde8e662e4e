#include "update/preflight.h"

#include <windows.h>

#include "framework/format.h"
#include "framework/handle.h"
#include "framework/mbstring.h"
#include "lha/archive.h"
#include "lha/names.h"
#include "update/update_run.h"

namespace {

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
    lha::Archive archive(source);
    lha::Entry entry;
    WriteForecast found;
    // The plan names an archive's destination without a final separator ("bin").
    const std::string folder = destination.empty() || LastPathSeparator(destination) == destination.size() - 1
        ? destination
        : destination + "\\";
    while (archive.next(entry)) {
        if (progress)
            progress(archivePath);
        if (entry.method == lha::Method::Directory)
            continue;
        const std::string name = LastComponent(entry.path);
        if (name.empty())
            continue;
        found.Targets.push_back(folder + name);
        found.Bytes += entry.original_size;
    }
    if (archive.error() != lha::Error::None)
        return false;
    forecast.Targets.insert(forecast.Targets.end(), found.Targets.begin(), found.Targets.end());
    forecast.Bytes += found.Bytes;
    return true;
}

void ForecastFile(const std::string& source, const std::string& target, WriteForecast& forecast)
{
    forecast.Targets.push_back(target);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(source.c_str(), GetFileExInfoStandard, &data))
        forecast.Bytes += (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string FirstFileInUse(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        // The access a replacing rename needs, with every kind of sharing offered: only a holder
        // that shares less makes this fail with a sharing or lock violation.
        UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
        if (!file && (GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_LOCK_VIOLATION))
            return path;
    }
    return std::string();
}

bool FreeBytesOfDrive(const std::string& folder, uint64_t& freeBytes)
{
    // The folder itself first: a folder may lie on a volume of its own (a mounted folder); then the
    // root of its drive.
    ULARGE_INTEGER available;
    std::string asked = folder;
    if (!asked.empty() && LastPathSeparator(asked) != asked.size() - 1)
        asked += "\\";
    const std::string root = DriveRootOf(folder);
    if (!GetDiskFreeSpaceExA(asked.c_str(), &available, nullptr, nullptr) &&
        !GetDiskFreeSpaceExA(root.empty() ? nullptr : root.c_str(), &available, nullptr, nullptr))
        return false;
    freeBytes = available.QuadPart;
    return true;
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
