// Files of the installed system rewritten without ever being damaged: each new content is written
// in full to a work file beside the file (named in the work-file pattern of unlha32/unlha32_api.h),
// flushed to the disk, and put in place with one replacing rename. A full disk, a file held by
// another program, a refused rename or a killed process leave the old file whole; a work file left
// by a killed process is removed by the next run that writes into its folder.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "update/ini_file.h"

// Reserves a new, empty work file in the folder (ending in a separator, or "" for the current
// folder) and returns its path; empty when none can be made.
std::string NewWorkFile(const std::string& folder);

// Removes the work files of the pattern that an earlier, interrupted run left in the folder.
void RemoveStaleWorkFiles(const std::string& folder);

// Flushes the work file to the disk and renames it over the target (framework/replace_file.h: a
// read-only target is replaced too, a target held for a moment is waited for). keepAttributes: the
// target keeps its attributes; otherwise it gets the work file's. On failure the work file is
// removed and the target is as it was.
bool PutInPlace(const std::string& work, const std::string& target, bool keepAttributes = false);

// The whole content of a file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// Writes all of data to an open file; false when a write fails or the disk takes no more.
bool WriteWhole(HANDLE file, const char* data, size_t size);
// Replaces the content of an existing work file by bytes; every write and the close are checked.
bool WriteWorkFile(const std::string& work, const std::string& bytes);

// Writes the keys into a copy of the settings file through the profile functions, reads the copy
// back and puts it in place only when it holds the original with exactly these keys changed (the
// profile functions report success for a rewrite that the disk cut short). All of them or none;
// the settings file keeps its attributes.
bool StampProfileFile(const std::string& path, const std::vector<IniEntry>& stamps);

// Copies a single file over its target through a work file; the copy keeps the source's time
// stamps and gets normal attributes. The result tells which part failed.
enum class CopyOutcome { Copied, CopyFailed, AttributesFailed };
CopyOutcome CopyThroughWorkFile(const std::string& source, const std::string& target);
