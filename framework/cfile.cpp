/*
 * Reads a file's three time stamps, size and low attribute byte through GetFileAttributesExA, and
 * writes the times and attributes back in an order that still works when the attributes make the
 * file read-only.
 */
#include "framework/cfile.h"

bool CFile::GetStatus(const std::string& path, CFileStatus& status)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    status.m_ctime = data.ftCreationTime;
    status.m_atime = data.ftLastAccessTime;
    status.m_mtime = data.ftLastWriteTime;
    // The size comes in 32-bit halves: high 1 and low 0 give 4294967296 bytes.
    status.m_size = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    status.m_attribute = static_cast<BYTE>(data.dwFileAttributes);
    return true;
}

bool CFile::SetStatus(const std::string& path, const CFileStatus& status)
{
    // A zero byte means no attributes, and FILE_ATTRIBUTE_NORMAL is what SetFileAttributesA takes
    // for that.
    DWORD attrs = status.m_attribute == 0 ? FILE_ATTRIBUTE_NORMAL : status.m_attribute;
    // The times first: a file that is to become read-only cannot be opened for writing after.
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BOOL timesOk = SetFileTime(h, &status.m_ctime, &status.m_atime, &status.m_mtime);
    BOOL closed = CloseHandle(h);
    if (!timesOk || !closed)
        return false;
    return SetFileAttributesA(path.c_str(), attrs) != FALSE;
}
