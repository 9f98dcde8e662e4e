// Work files, the same for every rewrite of the program and of its archive library (header only:
// the library uses it too). A file is written whole under a work name beside its target and takes
// the target's place with one replacing rename once it is complete and on the disk, so a target
// never holds half a file. Work files are named "~TVR" + one to four hexadecimal digits + ".TMP"
// (an 8.3 name, e.g. ~TVR01A3.TMP). A work file in use is open without delete sharing; one left
// behind by a process that was killed is stale, and the next writer into its folder removes it.
#pragma once
#include <windows.h>

#include <string>

#include "framework/format.h"
#include "framework/handle.h"
#include "framework/replace_file.h"
#include "framework/sjis_text.h"

constexpr char kWorkFilePrefix[] = "~TVR";
constexpr char kWorkFileSuffix[] = ".TMP";
constexpr int kWorkFileMaxDigits = 4;

// Whether a file name (without its folder) follows the work file pattern. Letters may be in either
// case, as the file system does not tell them apart.
inline bool IsWorkFileName(const char* name)
{
    auto same = [](char a, char b) { return (a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) == b; };
    for (const char* p = kWorkFilePrefix; *p; ++p, ++name)
        if (!same(*name, *p))
            return false;
    int digits = 0;
    for (; digits < kWorkFileMaxDigits; ++digits, ++name) {
        const char c = *name;
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            break;
    }
    if (digits == 0)
        return false;
    for (const char* p = kWorkFileSuffix; *p; ++p, ++name)
        if (!same(*name, *p))
            return false;
    return *name == '\0';
}

// Removes the stale work files in a folder (with or without its final separator; "" for the
// current folder): files of exactly the pattern. One still being written elsewhere is open without
// delete sharing and stays.
inline void RemoveStaleWorkFiles(const std::string& folder)
{
    const std::string at = AsFolder(folder);
    WIN32_FIND_DATAA found;
    UniqueFind search(FindFirstFileA((at + kWorkFilePrefix + "*").c_str(), &found));
    if (!search)
        return;
    do {
        // The search also matches short names: the long name must follow the pattern itself.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsWorkFileName(found.cFileName))
            DeleteFileA((at + found.cFileName).c_str());
    } while (FindNextFileA(search.get(), &found));
}

// Writes all of data to an open file; false when a write fails or the disk takes no more.
inline bool WriteWhole(HANDLE file, const char* data, size_t size)
{
    while (size > 0) {
        DWORD wrote = 0;
        if (!WriteFile(file, data, static_cast<DWORD>(size), &wrote, nullptr) || wrote == 0)
            return false;
        data += wrote;
        size -= wrote;
    }
    return true;
}

// One work file: made, written, flushed, and put in its target's place. Whatever happens, it is
// gone when its owner goes out of scope, unless it took the target's place (or was handed over).
class WorkFile {
public:
    struct Named {};      // a work file of a fixed name, created or emptied (the conversions' temp.mst)
    struct Existing {};   // a closed work file taken over by its path

    // A new, empty work file in folder (with or without its final separator; "" for the current
    // folder), open for writing and shared with no one, under the first free name of the pattern
    // counting on from a start that differs between processes and calls. A name taken by a file or
    // a folder is passed over; any other refusal (a folder that takes no new files) ends the search.
    // Opened() tells whether one was made.
    explicit WorkFile(const std::string& folder, DWORD flags = FILE_ATTRIBUTE_NORMAL)
    {
        static unsigned next = GetTickCount() ^ (GetCurrentProcessId() << 7);
        const std::string at = AsFolder(folder);
        for (unsigned tries = 0; tries <= 0xFFFF; ++tries) {
            char name[16];
            FormatText(name, sizeof name, "%s%04X%s", kWorkFilePrefix, next++ & 0xFFFF, kWorkFileSuffix);
            path_ = at + name;
            file_.reset(CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, flags, nullptr));
            if (file_)
                return;
            const DWORD error = GetLastError();
            const bool taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                (error == ERROR_ACCESS_DENIED && GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES);
            if (!taken) {
                SetLastError(error);
                break;
            }
        }
        path_.clear();
    }
    WorkFile(Named, const std::string& path, DWORD flags = FILE_ATTRIBUTE_NORMAL)
        : file_(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, flags, nullptr))
    {
        if (file_)
            path_ = path;   // not made: nothing of ours to remove
    }
    WorkFile(Existing, const std::string& path) : path_(path) {}
    ~WorkFile()
    {
        file_.reset();
        if (!path_.empty())
            DeleteFileA(path_.c_str());
    }
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;

    bool Opened() const { return static_cast<bool>(file_); }
    HANDLE Handle() const { return file_.get(); }
    const std::string& Path() const { return path_; }

    bool Write(const std::string& bytes) { return WriteWhole(file_.get(), bytes.data(), bytes.size()); }
    // Closes it now; false when the close failed (a write the disk could not take).
    bool Close() { return file_.close(); }
    // Its data on the disk, through its open handle, or when it is closed through a handle of its own.
    bool Flush()
    {
        if (file_)
            return FlushFileBuffers(file_.get()) != 0;
        UniqueFile file(CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        return file && FlushFileBuffers(file.get()) && file.close();
    }
    // Closed, and renamed over target (ReplaceByRename: read-only, hidden and system cleared first, a
    // target held for a moment waited for). keepAttributes: the target keeps its attributes. On
    // failure the target is as it was, GetLastError() tells why, and the work file is still ours.
    bool Replace(const std::string& target, bool keepAttributes = false)
    {
        file_.reset();
        if (!ReplaceByRename(path_, target, keepAttributes))
            return false;
        path_.clear();
        return true;
    }
    // Flushed to the disk and closed (both checked), then Replace: what every rewrite of the
    // program ends with.
    bool PutInPlace(const std::string& target, bool keepAttributes = false)
    {
        if (!Flush() || (file_ && !file_.close()))
            return false;
        return Replace(target, keepAttributes);
    }
    // Hands the closed file over under its name: it is no longer removed.
    std::string Release()
    {
        file_.reset();
        return std::exchange(path_, std::string());
    }

private:
    UniqueFile file_;
    std::string path_;
};
