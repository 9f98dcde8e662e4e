// Helpers for unit tests that work on real files in the Wine prefix.
#pragma once
#include <string>

// A fresh folder under the temporary folder, removed with everything in it at the end of the test.
// Its path ends in a backslash and holds a double-byte character whose trail byte is 0x5C.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }   // ends in '\'
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
void MakeFolder(const std::string& path);
bool PathExists(const std::string& path);
void RemoveTree(const std::string& path);
