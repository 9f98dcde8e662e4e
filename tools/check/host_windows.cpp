// The checker's host on Windows: ANSI (code page 932) file names, texts and output. On a console
// whose code page is another one, the output is handed over as UTF-16.
#include "tools/check/host.h"

#include <windows.h>

#include <cstdio>

#include "framework/sjis_text.h"

namespace check {

const char kPathSeparator = '\\';

namespace {
// FILETIME counts 100-nanosecond steps since 1601. Dividing by 10^7 gives seconds, and subtracting
// 11644473600 moves the origin to 1970: 116444736000000000 gives 0.
int64_t UnixSeconds(const FILETIME& ft)
{
    const uint64_t t = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<int64_t>(t / 10000000u) - 11644473600LL;
}
}   // namespace

bool ListFolder(const std::string& folder, std::vector<FolderItem>& items)
{
    items.clear();
    WIN32_FIND_DATAA fd;
    // The "*" pattern lists everything in the folder, and JoinPath keeps a trailing separator or
    // "C:" from gaining a doubled one.
    HANDLE h = FindFirstFileA(JoinPath(folder, "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        std::string name = fd.cFileName;
        // In a do-while, continue still runs the condition, so FindNextFileA advances past "." and
        // "..".
        if (name == "." || name == "..")
            continue;
        FolderItem item;
        item.name = name;
        item.folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        item.size = item.folder ? 0 : (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        item.modified = UnixSeconds(fd.ftLastWriteTime);
        items.push_back(item);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return true;
}

bool IsFolder(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    char buf[65536];
    DWORD n = 0;
    bool ok = true;
    // ReadFile succeeding with n == 0 is end of file and leaves ok true. A failing call ends the
    // loop with ok false.
    while ((ok = ReadFile(h, buf, sizeof buf, &n, nullptr) != 0) && n > 0)
        bytes.append(buf, n);
    CloseHandle(h);
    return ok;
}

// Names here are already code page 932, so the shared Shift-JIS helpers serve for both functions.
std::string NameKey(const std::string& name) { return UpperAscii(name); }

size_t CharacterLength(const std::string& name, size_t i) { return CharLength(name, i); }

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    // A bare drive such as "C:" takes the name directly ("C:x"), as does a folder already ending
    // in a separator.
    if (EndsWithSeparator(folder) || (folder.size() == 2 && folder[1] == ':'))
        return folder + name;
    return folder + "\\" + name;
}

// File names, texts and output all use code page 932 here, so these three return their input
// unchanged.
std::string Native(const std::string& sjis) { return sjis; }

std::string Shown(const std::string& sjis) { return sjis; }

std::string Sjis(const std::string& literal) { return literal; }

// target is not needed on Windows. The path is used as written and counts as found when its
// attributes can be read.
bool FindSystemPath(const std::string&, const std::string& sjisPath, std::string& native)
{
    native = sjisPath;
    return GetFileAttributesA(sjisPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteLine(const std::string& text)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    // GetConsoleMode succeeds only for a console. On one whose code page is not 932, the line is
    // widened from 932 to UTF-16 and written with WriteConsoleW. Redirected output, or a 932
    // console, gets the raw bytes.
    if (GetConsoleMode(out, &mode) && GetConsoleOutputCP() != 932) {
        // WriteConsoleW does no text-mode translation, so this path appends CR LF itself.
        const std::string line = text + "\r\n";
        // The first call measures the UTF-16 length and the second fills a buffer of that size.
        int n = MultiByteToWideChar(932, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
        std::wstring wide(n, L'\0');
        MultiByteToWideChar(932, 0, line.data(), static_cast<int>(line.size()), &wide[0], n);
        DWORD written;
        WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    fwrite(text.data(), 1, text.size(), stdout);   // text mode: the line end becomes CR LF
    fputc('\n', stdout);
    fflush(stdout);
}

std::vector<std::string> Arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

}   // namespace check
