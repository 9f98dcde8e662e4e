#include "update/safe_write.h"

#include <windows.h>

#include "framework/cfile.h"
#include "framework/format.h"
#include "framework/handle.h"
#include "update/update_run.h"
#include "unlha32/unlha32_api.h"

std::string FolderOf(const std::string& path) { return path.substr(0, path.size() - FileNameOf(path).size()); }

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

}   // namespace

bool PutInPlace(const std::string& work, const std::string& target)
{
    if (FlushToDisk(work) &&
        MoveFileExA(work.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileA(work.c_str());
    return false;
}

bool StampProfileFile(const std::string& path, const std::vector<ProfileStamp>& stamps)
{
    const std::string folder = FolderOf(path);
    RemoveStaleWorkFiles(folder);
    const std::string work = NewWorkFile(folder);
    if (work.empty())
        return false;
    bool ok = CopyFileA(path.c_str(), work.c_str(), FALSE) != 0;
    for (size_t i = 0; ok && i < stamps.size(); ++i)
        ok = WritePrivateProfileStringA(stamps[i].section, stamps[i].key, stamps[i].value.c_str(), work.c_str()) != 0;
    if (!ok) {
        DeleteFileA(work.c_str());
        return false;
    }
    return PutInPlace(work, path);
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
