#include "update/safe_write.h"

#include <windows.h>

#include "framework/cfile.h"
#include "framework/format.h"
#include "framework/handle.h"
#include "framework/replace_file.h"
#include "framework/sjis_text.h"
#include "update/ini_file.h"
#include "unlha32/unlha32_api.h"

std::string NewWorkFile(const std::string& folder)
{
    static unsigned counter = 0;
    const unsigned seed = GetTickCount() ^ (GetCurrentProcessId() << 4);
    for (int attempt = 0; attempt < 64; ++attempt) {
        char name[16];
        FormatText(name, sizeof name, "%s%04X%s", kLhaWorkFilePrefix, (seed + ++counter * 40503u) & 0xFFFFu,
                   kLhaWorkFileSuffix);
        const std::string path = folder + name;
        UniqueFile file(
            CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file)
            return path;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return std::string();
    }
    return std::string();
}

void RemoveStaleWorkFiles(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    UniqueFind search(FindFirstFileA((folder + kLhaWorkFilePrefix + "*" + kLhaWorkFileSuffix).c_str(), &found));
    if (!search)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && LhaIsWorkFileName(found.cFileName))
            DeleteFileA((folder + found.cFileName).c_str());
    } while (FindNextFileA(search.get(), &found));
}

namespace {

bool FlushToDisk(const std::string& path)
{
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    return file && FlushFileBuffers(file.get()) && file.close();
}

// The stamps written into the work copy of a settings file, and the copy read back and compared
// with the original's bytes.
bool StampWorkCopy(const std::string& work, const std::string& original, const std::vector<IniEntry>& stamps)
{
    for (const IniEntry& stamp : stamps)
        if (!WritePrivateProfileStringA(stamp.Section.c_str(), stamp.Key.c_str(), stamp.Value.c_str(), work.c_str()))
            return false;
    // Out of the profile cache and onto the disk before the copy is read back: what is compared is
    // what the file holds.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, work.c_str());
    std::string written;
    return FlushToDisk(work) && ReadWholeFile(work, written) &&
        HoldsStamps(IniFile(original), IniFile(written), stamps);
}

}   // namespace

bool PutInPlace(const std::string& work, const std::string& target, bool keepAttributes)
{
    if (FlushToDisk(work) && ReplaceByRename(work, target, keepAttributes))
        return true;
    DeleteFileA(work.c_str());
    return false;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file.get(), &size) || size.HighPart != 0)
        return false;
    bytes.resize(size.LowPart);
    DWORD done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        if (!ReadFile(file.get(), &bytes[done], static_cast<DWORD>(bytes.size() - done), &got, nullptr) || got == 0)
            return false;
        done += got;
    }
    return true;
}

bool WriteWhole(HANDLE file, const char* data, size_t size)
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

bool WriteWorkFile(const std::string& work, const std::string& bytes)
{
    UniqueFile file(
        CreateFileA(work.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    const bool written = WriteWhole(file.get(), bytes.data(), bytes.size());
    return file.close() && written;
}

bool StampProfileFile(const std::string& path, const std::vector<IniEntry>& stamps)
{
    std::string original;
    if (!ReadWholeFile(path, original))
        return false;
    const std::string folder = FolderOf(path);
    RemoveStaleWorkFiles(folder);
    const std::string work = NewWorkFile(folder);
    if (work.empty())
        return false;
    if (!WriteWorkFile(work, original) || !StampWorkCopy(work, original, stamps)) {
        DeleteFileA(work.c_str());
        return false;
    }
    return PutInPlace(work, path, true);
}

CopyOutcome CopyThroughWorkFile(const std::string& source, const std::string& target)
{
    const std::string folder = FolderOf(target);
    RemoveStaleWorkFiles(folder);
    const std::string work = NewWorkFile(folder);
    if (work.empty() || !CopyFileA(source.c_str(), work.c_str(), FALSE)) {
        if (!work.empty())
            DeleteFileA(work.c_str());
        return CopyOutcome::CopyFailed;
    }
    CFileStatus status;
    if (!CFile::GetStatus(work, status)) {
        DeleteFileA(work.c_str());
        return CopyOutcome::AttributesFailed;
    }
    status.m_attribute = 0;
    if (!CFile::SetStatus(work, status)) {
        DeleteFileA(work.c_str());
        return CopyOutcome::AttributesFailed;
    }
    return PutInPlace(work, target) ? CopyOutcome::Copied : CopyOutcome::CopyFailed;
}
