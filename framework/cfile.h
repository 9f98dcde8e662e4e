// File status: read and write back a file's attributes and time stamps.
#pragma once
#include <windows.h>

#include <string>

struct CFileStatus {
    FILETIME m_ctime{};   // creation
    FILETIME m_atime{};   // last access
    FILETIME m_mtime{};   // last write
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;   // read-only, hidden, system, archive, ... (low byte of the attributes)
};

class CFile {
public:
    // False when the file's status cannot be read.
    static bool GetStatus(const std::string& path, CFileStatus& status);
    // Writes the attributes and the time stamps back. False when either cannot be written.
    static bool SetStatus(const std::string& path, const CFileStatus& status);
};
