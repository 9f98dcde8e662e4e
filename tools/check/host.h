// What the checker needs of the machine it runs on: folder listings, file contents, and text for the
// user. On Linux file names are UTF-8 and the output is UTF-8; on Windows both are in the ANSI code
// page (932). Texts from the medium (the plan, archive member names) are Shift-JIS everywhere, and go
// through Native() or Shown() before they meet a file name or the output.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace check {

struct FolderItem {
    std::string name;   // in the file system's encoding
    uint64_t size = 0;
    bool folder = false;
    int64_t modified = 0;   // seconds since 1970 (UTC)
};

// The separator between a folder and a name on this system.
extern const char kPathSeparator;

// The items of a folder, "." and ".." left out; false when it cannot be listed.
bool ListFolder(const std::string& folder, std::vector<FolderItem>& items);
bool IsFolder(const std::string& path);
// The whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// A file name as the file system compares it: ASCII letters upper-cased, whole characters kept.
std::string NameKey(const std::string& name);

// Length in bytes of the character at text[i] of a file name (UTF-8 on Linux, Shift-JIS on Windows).
size_t CharacterLength(const std::string& name, size_t i);

// folder + separator + name (no separator doubled).
std::string JoinPath(const std::string& folder, const std::string& name);

// Shift-JIS text turned into a file name of this system (as is on Windows).
std::string Native(const std::string& sjis);
// Shift-JIS text turned into the output's encoding; bytes that are not Shift-JIS show as \xNN.
std::string Shown(const std::string& sjis);

// A text of this system (a file name, or a string literal of the checker) in Shift-JIS.
std::string Sjis(const std::string& literal);

// A path as the program forms it on Windows (Shift-JIS, '\' or '/' separators): below a drive
// letter ("C:\SYS\材料\1\"), absolute, or relative to the current folder, found on this machine
// with letters in any case. On Windows it is the path itself; on Linux a drive letter is the Wine
// prefix's "drive_c" (or other letter) that holds `target`, and the rest is looked up component by
// component. False when nothing is there.
bool FindSystemPath(const std::string& target, const std::string& sjisPath, std::string& native);

// Writes one line of output (in the output's encoding) and a line end.
void WriteLine(const std::string& text);

// The command line's arguments in the file system's encoding.
std::vector<std::string> Arguments(int argc, char** argv);

}   // namespace check
