// Files of the installed system rewritten without ever being damaged: each new content is written
// in full to a work file beside the file (framework/work_file.h), flushed to the disk, and put in
// place with one replacing rename. A full disk, a file held by
// another program, a refused rename or a killed process leave the old file whole; a work file left
// by a killed process is removed by the next run that writes into its folder.
#pragma once
#include <string>
#include <vector>

#include "update/ini_file.h"

// The whole content of a file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Writes the keys into a copy of the settings file through the profile functions, reads the copy
// back and puts it in place only when it holds the original with exactly these keys changed (the
// profile functions report success for a rewrite that the disk cut short). All of them or none;
// the settings file keeps its attributes.
bool StampProfileFile(const std::string& path, const std::vector<IniEntry>& stamps);

// Copies a single file over its target through a work file; the copy keeps the source's time
// stamps and gets normal attributes. The result tells which part failed.
enum class CopyOutcome { Copied, CopyFailed, AttributesFailed };
CopyOutcome CopyThroughWorkFile(const std::string& source, const std::string& target);
