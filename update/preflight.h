// Checks made before the update run writes anything (and before each later disk's first write):
// which files it will replace or add, whether another program holds one of them, and whether the
// target drive has room for what it will write.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

// What a part of the update will write.
struct WriteForecast {
    std::vector<std::string> Targets;   // files it will replace or add
    std::vector<uint64_t> Sizes;        // the size of each file it will write, work files beside them included
};

// Called while an archive's headers are read, with the archive's path: once before the first
// member and after each one, so that the caller can say what it checks and keep its windows
// answering (from a slow floppy the headers take seconds).
using ForecastProgress = std::function<void(const std::string& archivePath)>;

// The members of an archive as the library's `e` command extracts them: each file into the
// destination folder under its own name, folders dropped. The destination is a folder whether or
// not it ends in a separator, as the library takes it. False when the archive cannot be listed (it
// is left to the extraction to report).
bool ForecastArchive(const std::string& archivePath, const std::string& destination, WriteForecast& forecast,
                     const ForecastProgress& progress = nullptr);

// A single file copied to target.
void ForecastFile(const std::string& source, const std::string& target, WriteForecast& forecast);

// The first existing file of the list that another program has open, so that it can be neither
// written nor replaced; empty when none is. A file counts as open elsewhere when it cannot be opened
// for reading and writing with no sharing at all (a holder that shares everything, or has locked a
// byte range, too). A read-only file is tried for reading only: read-only alone is no reason to
// stop, the run clears the attribute when it replaces the file.
std::string FirstFileInUse(const std::vector<std::string>& paths);

// The room of the drive that holds the folder: the free bytes the user may take, and the size of
// one cluster (every file takes whole clusters). False when the free bytes cannot be told.
bool RoomOfDrive(const std::string& folder, uint64_t& freeBytes, uint64_t& clusterBytes);

// The bytes that files of these sizes take on a drive with clusters of clusterBytes.
uint64_t BytesOnDisk(const std::vector<uint64_t>& sizes, uint64_t clusterBytes);

// The files directly in a folder by name, each with its size, last write time and attributes; the
// work files of the library's pattern are left out. Taken before and after an extraction that
// failed, it tells whether the extraction changed anything.
using FolderFiles = std::map<std::string, std::tuple<uint64_t, uint64_t, uint32_t>>;
FolderFiles FilesIn(const std::string& folder);

// A byte count for the user: "1.5 MB", "340 KB", "12 バイト".
std::string FormatBytes(uint64_t bytes);
