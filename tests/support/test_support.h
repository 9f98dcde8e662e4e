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

// Another program holding a file (tests/support/holder.cpp, a process of its own): the file opened
// with the given access and sharing (numbers as CreateFile takes them), a byte range of it locked
// when lock is set, for ms milliseconds or until Release. The constructor returns once the file is
// held, or the holder failed (Held() tells).
class FileHolder {
public:
    FileHolder(const std::string& path, unsigned long access, unsigned long share, unsigned long ms = 600000,
               bool lock = false);
    ~FileHolder();
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;
    bool Held() const { return held_; }
    // Ends the holder now (the user closes the other program).
    void Release();
    // Waits until the holder has let go by itself, after its ms.
    void WaitUntilDone();

private:
    void* process_ = nullptr;
    bool held_ = false;
};
