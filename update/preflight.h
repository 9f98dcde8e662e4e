// Checks made before the update run writes anything (and before each later disk's first write):
// which files it will replace or add, whether another program holds one of them, and whether the
// target drive has room for what it will write.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a part of the update will write.
struct WriteForecast {
    std::vector<std::string> Targets;   // files it will replace or add
    uint64_t Bytes = 0;                 // bytes it will write
};

// Called while an archive's headers are read, with the archive's path: once before the first
// member and after each one, so that the caller can say what it checks and keep its windows
// answering (from a slow floppy the headers take seconds).
using ForecastProgress = std::function<void(const std::string& archivePath)>;

// The members of an archive as the library's `e` command extracts them: each file into the
// destination under its own name, folders dropped. False when the archive cannot be listed (it is
// left to the extraction to report).
bool ForecastArchive(const std::string& archivePath, const std::string& destination, WriteForecast& forecast,
                     const ForecastProgress& progress = nullptr);

// A single file copied to target.
void ForecastFile(const std::string& source, const std::string& target, WriteForecast& forecast);

// The first existing file of the list that another program holds, so that it can be neither
// written nor replaced; empty when none is held.
std::string FirstFileInUse(const std::vector<std::string>& paths);

// Free bytes of the drive that holds the folder; false when it cannot be told.
bool FreeBytesOfDrive(const std::string& folder, uint64_t& freeBytes);

// A byte count for the user: "1.5 MB", "340 KB", "12 バイト".
std::string FormatBytes(uint64_t bytes);
