/*
 * Files and folders for the tests: a temporary folder unique per process and per object whose name
 * ends in 表ソ, byte-for-byte reads and writes, a recursive removal that copes with Shift-JIS names,
 * and FileHolder, which runs the holder program and learns from its first output line whether the
 * file is held. Release ends that program, so a test chooses the moment the file is let go.
 */
#include "test_support.h"

#include <direct.h>
#include <io.h>
#include <mbstring.h>
#include <windows.h>

#include <cstdio>
#include <stdexcept>

TempFolder::TempFolder()
{
    char tmp[MAX_PATH + 1] = {};
    GetTempPathA(sizeof tmp, tmp);
    static unsigned counter = 0;
    char name[64];
    snprintf(name, sizeof name, "tovrin-%lu-%u-表ソ\\", GetCurrentProcessId(), counter++);
    path_ = std::string(tmp) + name;
    // A leftover folder of the same name is removed first, so each test starts with an empty
    // folder.
    RemoveTree(path_);
    MakeFolder(path_);
}

TempFolder::~TempFolder() { RemoveTree(path_); }

void WriteBytes(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot create " + path);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::string ReadBytes(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    // A marker instead of an empty string, so a missing file never compares equal to an empty one.
    if (!f)
        return "<missing>";
    std::string out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    fclose(f);
    return out;
}

void MakeFolder(const std::string& path)
{
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw std::runtime_error("cannot create folder " + path);
}

bool PathExists(const std::string& path) { return _access(path.c_str(), 0) == 0; }

void RemoveTree(const std::string& path)
{
    std::string dir = path;
    // Only a backslash of its own ends the path: 表 ends in the byte 0x5C too.
    const auto* text = reinterpret_cast<const unsigned char*>(dir.c_str());
    // _mbsrchr follows the multibyte code page, so a final 表, whose second byte is 0x5C, is not
    // taken for a separator and cut in half.
    const unsigned char* last = _mbsrchr(text, '\\');
    if (last && last[1] == '\0')
        dir.pop_back();
    DWORD attrs = GetFileAttributesA(dir.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES)
        return;
    if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        // Clearing the attributes lets read-only files be deleted too.
        SetFileAttributesA(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(dir.c_str());
        return;
    }
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string n = fd.cFileName;
            if (n != "." && n != "..")
                RemoveTree(dir + "\\" + n);
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}

FileHolder::FileHolder(const std::string& path, unsigned long access, unsigned long share, unsigned long ms, bool lock)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return;
    // Only the write end goes to the child; once the parent closes its own copy, the child's exit
    // ends ReadFile with no data instead of leaving it waiting.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    char command[1024];
    snprintf(command, sizeof command, "\"%s\" \"%s\" 0x%lx 0x%lx %lu%s", TOVRIN_HOLDER, path.c_str(), access, share, ms,
             lock ? " lock" : "");
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = writeEnd;
    start.hStdError = writeEnd;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &info);
    CloseHandle(writeEnd);
    if (started) {
        CloseHandle(info.hThread);
        process_ = info.hProcess;
        // Its first line: "held" once the file is open.
        std::string line;
        char c;
        DWORD got = 0;
        while (line.size() < 64 && ReadFile(readEnd, &c, 1, &got, nullptr) && got == 1 && c != '\n')
            line += c;
        // The line is read up to 64 characters or the first line end; held_ becomes true only when
        // it starts with "held", so "failed <error>" or an early exit leaves it false.
        held_ = line.rfind("held", 0) == 0;
    }
    CloseHandle(readEnd);
}

FileHolder::~FileHolder() { Release(); }

void FileHolder::Release()
{
    if (!process_)
        return;
    TerminateProcess(process_, 0);
    // Waits up to 10 s for the exit, so the holder's handle on the file is closed before the test
    // goes on; process_ is cleared afterwards, so later calls do nothing.
    WaitForSingleObject(process_, 10000);
    CloseHandle(process_);
    process_ = nullptr;
}

void FileHolder::WaitUntilDone()
{
    if (process_)
        WaitForSingleObject(process_, 60000);
    Release();
}
