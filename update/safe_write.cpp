/*
 * Reads whole files and rewrites files of the installed system through a work file in the target's
 * folder. StampProfileFile copies the original's bytes to a work file, writes the keys into it
 * with the profile functions, reads it back and compares it with the original before putting it in
 * place. CopyThroughWorkFile copies the source into the work file, clears its attributes, then
 * puts it in place. Both first remove stale work files from that folder.
 */
#include "update/safe_write.h"

#include <windows.h>

#include "framework/cfile.h"
#include "framework/handle.h"
#include "framework/sjis_text.h"
#include "framework/work_file.h"
#include "update/ini_file.h"

namespace {

// The stamps written into the work copy of a settings file, and the copy read back and compared
// with the original's bytes.
bool StampWorkCopy(WorkFile& work, const std::string& original, const std::vector<IniEntry>& stamps)
{
    // The first key the profile functions refuse ends the stamping, and the work copy is then
    // never put in place.
    for (const IniEntry& stamp : stamps)
        if (!WritePrivateProfileStringA(stamp.Section.c_str(), stamp.Key.c_str(), stamp.Value.c_str(),
                                        work.Path().c_str()))
            return false;
    // Out of the profile cache and onto the disk before the copy is read back: what is compared is
    // what the file holds.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, work.Path().c_str());
    std::string written;
    return work.Flush() && ReadWholeFile(work.Path(), written) &&
        HoldsStamps(IniFile(original), IniFile(written), stamps);
}

}   // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    // A file of 4 GiB or more (HighPart not 0) is refused, because its size must fit one DWORD.
    if (!file || !GetFileSizeEx(file.get(), &size) || size.HighPart != 0)
        return false;
    bytes.resize(size.LowPart);
    DWORD done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        // A read that returns 0 bytes before all have arrived means the file shrank; it fails
        // rather than looping forever.
        if (!ReadFile(file.get(), &bytes[done], static_cast<DWORD>(bytes.size() - done), &got, nullptr) || got == 0)
            return false;
        done += got;
    }
    return true;
}

bool StampProfileFile(const std::string& path, const std::vector<IniEntry>& stamps)
{
    std::string original;
    if (!ReadWholeFile(path, original))
        return false;
    const std::string folder = FolderOf(path);
    RemoveStaleWorkFiles(folder);
    WorkFile work(folder);
    // The work file gets the original's bytes and is closed before the profile functions open it
    // by path.
    if (!work.Opened() || !work.Write(original) || !work.Close() || !StampWorkCopy(work, original, stamps))
        return false;
    return work.PutInPlace(path, true);
}

CopyOutcome CopyThroughWorkFile(const std::string& source, const std::string& target)
{
    const std::string folder = FolderOf(target);
    RemoveStaleWorkFiles(folder);
    WorkFile work(folder);
    // The work file is created and closed empty, and CopyFileA with FALSE then overwrites it.
    if (!work.Opened() || !work.Close() || !CopyFileA(source.c_str(), work.Path().c_str(), FALSE))
        return CopyOutcome::CopyFailed;
    CFileStatus status;
    if (!CFile::GetStatus(work.Path(), status))
        return CopyOutcome::AttributesFailed;
    // Attribute 0 asks for normal attributes, so read-only or hidden bits copied from the source
    // are dropped.
    status.m_attribute = 0;
    if (!CFile::SetStatus(work.Path(), status))
        return CopyOutcome::AttributesFailed;
    return work.PutInPlace(target) ? CopyOutcome::Copied : CopyOutcome::CopyFailed;
}
