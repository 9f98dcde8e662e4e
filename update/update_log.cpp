// The update log: stamped lines appended to TOVRIN.LOG, old runs dropped whole from its start.
#include "update/update_log.h"

#include <windows.h>

#include "framework/format.h"
#include "framework/handle.h"
#include "framework/sjis_text.h"
#include "framework/work_file.h"
#include "update/safe_write.h"

const char UpdateLog::kRunMarker[] = "==== 更新開始";
const char UpdateLog::kFileName[] = "TOVRIN.LOG";

namespace {

// Set by UseFileForAll: the one file every log of the process writes to.
std::string& FileForAll()
{
    static std::string path;
    return path;
}

// Makes the folder and every missing folder above it; true when it exists afterwards.
bool MakeFolders(const std::string& folder)
{
    if (folder.empty())
        return true;
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    std::string parent = folder;
    while (!parent.empty() && LastPathSeparator(parent) == parent.size() - 1)
        parent.pop_back();
    const size_t sep = LastPathSeparator(parent);
    if (sep != std::string::npos && sep > 0 && !(sep == 2 && parent[1] == ':'))
        MakeFolders(parent.substr(0, sep));
    return CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// "YYYY-MM-DD HH:MM:SS ": the stamp every line starts with.
const size_t kStampLength = 20;

// Where the file's kept part starts: the first run start from which at most keepAtMost bytes
// remain, or the end when even the newest run is too long.
size_t FirstKeptRun(const std::string& bytes, size_t keepAtMost)
{
    const size_t markerLength = sizeof UpdateLog::kRunMarker - 1;
    for (size_t line = 0; line < bytes.size();) {
        if (bytes.size() - line <= keepAtMost && line + kStampLength + markerLength <= bytes.size() &&
            bytes.compare(line + kStampLength, markerLength, UpdateLog::kRunMarker) == 0)
            return line;
        // A line feed is never the trail byte of a double-byte character.
        size_t end = bytes.find('\n', line);
        line = end == std::string::npos ? bytes.size() : end + 1;
    }
    return bytes.size();
}

// Drops whole runs from the start of the log until at most keepAtMost bytes remain. The rest is
// written to a work file that then takes the log's place; on any failure the log stays as it was.
void DropOldRuns(const std::string& path, size_t keepAtMost)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        ((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) <= keepAtMost)
        return;
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return;
    const size_t cut = FirstKeptRun(bytes, keepAtMost);
    WorkFile work(FolderOf(path));
    if (work.Opened() && work.Write(bytes.substr(cut)))
        work.PutInPlace(path);
}

bool Append(const std::string& path, const std::string& bytes)
{
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || SetFilePointer(file.get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER)
        return false;
    return WriteWhole(file.get(), bytes.data(), bytes.size());
}

}   // namespace

UpdateLog::UpdateLog(size_t limitBytes, const std::string& tempFolder) : limit_(limitBytes)
{
    try {
        std::string folder = tempFolder;
        if (folder.empty()) {
            char buf[MAX_PATH + 1] = {};
            DWORD n = GetTempPathA(sizeof buf, buf);
            if (n > 0 && n < sizeof buf)
                folder.assign(buf, n);
        }
        tempPath_ = FileForAll().empty() ? AsFolder(folder) + kFileName : FileForAll();
        path_ = tempPath_;
    } catch (...) {}
}

std::string UpdateLog::OneLine(const std::string& text)
{
    std::string line;
    bool pendingBreak = false;
    for (size_t i = 0; i < text.size();) {
        const size_t length = CharLength(text, i);
        if (length == 1 && (text[i] == '\r' || text[i] == '\n')) {
            pendingBreak = true;
        } else {
            if (pendingBreak)
                line += " / ";
            pendingBreak = false;
            line.append(text, i, length);
        }
        i += length;
    }
    return line;
}

std::string UpdateLog::Stamped(const std::string& text) const
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[32];
    FormatText(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth, now.wDay, now.wHour,
               now.wMinute, now.wSecond);
    return stamp + OneLine(text) + "\r\n";
}

bool UpdateLog::Write(const std::string& bytes, bool firstOfRun)
{
    if (firstOfRun) {
        // Room for the run that starts: an eighth of the limit, and at least what comes now.
        const size_t margin = limit_ / 8 + bytes.size();
        DropOldRuns(path_, limit_ > margin ? limit_ - margin : 0);
    }
    return Append(path_, bytes);
}

void UpdateLog::BeginRun(const std::string& text)
{
    try {
        runLines_.clear();
        path_ = tempPath_;
        const std::string line = Stamped(std::string(kRunMarker) + " " + text);
        runLines_.push_back(line);
        Write(line, true);
    } catch (...) {}
}

void UpdateLog::UseFileForAll(const std::string& path)
{
    try {
        const size_t sep = LastPathSeparator(path);
        if (!path.empty() && sep != std::string::npos && !MakeFolders(path.substr(0, sep)))
            return;
        FileForAll() = path;
    } catch (...) {}
}

void UpdateLog::UseFolder(const std::string& folder)
{
    try {
        if (!FileForAll().empty())
            return;   // /LOG= keeps every line in its file
        const std::string path = AsFolder(folder) + kFileName;
        if (lstrcmpiA(path.c_str(), path_.c_str()) == 0)
            return;
        path_ = path;
        std::string lines;
        for (const std::string& line : runLines_)
            lines += line;
        // A folder that refuses the log (a standard user's under Program Files) leaves it in the
        // temporary folder, which has this run's lines already.
        if (!lines.empty() && !Write(lines, true))
            path_ = tempPath_;
    } catch (...) {}
}

void UpdateLog::Event(const std::string& text)
{
    try {
        const std::string line = Stamped(text);
        runLines_.push_back(line);
        Write(line, false);
    } catch (...) {}
}
