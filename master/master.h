// The material master conversions: every "zai???-3.mst" in MasterDir + "1\"
// and then MasterDir + "21\" is rewritten line by line, by the size rule and then by the type rule.
//
// Results are true for success and false for failure; nothing here shows a message or throws.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "master/master_rules.h"

// Progress of a conversion over its master files, for a status window: called once with
// (0, total) before the first master is touched and once after each master converted with
// (done, total). total is the number of masters found in both folders, done counts up from 1 to
// it (short of it when the conversion stops at a failure).
using MasterProgress = std::function<void(int done, int total)>;

// The step at which a master could not be converted.
enum class MasterStep {
    Search,     // its folder could not be searched
    Open,       // it could not be opened for reading (missing, or held by another program)
    WorkFile,   // the work file "temp.mst" could not be created
    Write,      // it could not be read, or the work file not written in full (a full disk)
    Replace,    // the work file could not take its place
};

// Why a conversion did not convert every master, and what it left as it was.
struct MasterFailure {
    MasterStep Step = MasterStep::Search;
    std::string Path;                        // the master, or the folder that could not be searched
    unsigned long Error = 0;                 // the system's error code of that step
    std::vector<std::string> NotConverted;   // the masters left as they were (paths), the failed one first
};

// The size conversion of the folders named by key "MASTER" of section "DIR" in the settings file
// (SystemFolder + "corvik1.ini"). "21\" is converted only when "1\" was; the result is the last
// folder's. Both folders are searched before the first master is touched, so that progress knows
// the total; when "1\" cannot be searched nothing is converted and progress is never called. On
// failure, *failure (when given) tells why.
bool ConvertMaterialSizes(const std::string& settingsPath, const MasterProgress& progress = nullptr,
                          MasterFailure* failure = nullptr);
// The type conversion, the same way.
bool ConvertMaterialTypes(const std::string& settingsPath, const MasterProgress& progress = nullptr,
                          MasterFailure* failure = nullptr);

// One folder (its path ends in a backslash). True when every master file found was converted, or none
// was found; false when one could not be converted (it could not be opened, the work file could not be
// written in full, or it could not take the master's place) or the folder could not be searched.
// The loop ends at the first failure: masters converted before it keep their new content, the
// failed one and those after it their old. A read-only master is converted and loses the attribute.
bool ConvertSizeFolder(const std::string& folder);
bool ConvertTypeFolder(const std::string& folder);

// A line rule works in place on one line (without its line end; positions are byte offsets) and
// returns the line's new length, which is never more than its length.
using LineRule = size_t (*)(char* line, size_t length);

// The size rule: a record "400400" with sub-code "000107" or "000111" that is not 185 bytes long
// loses its byte at offset 66. Every other line is kept.
size_t ApplySizeRule(char* line, size_t length);
// The type rule: "A" or "B" at offset 13 becomes "Z". Every other line is kept.
size_t ApplyTypeRule(char* line, size_t length);

// The per-folder procedure that both conversions share; rule is the only difference.
bool ConvertMasterFolder(const std::string& folder, LineRule rule);

// The file names (without the folder) of every file, not folder, that matches pattern (folder text +
// "zai???-3.mst"), in the order of the directory search, as many and as long as they come.
// True when the search was made (names may be empty: nothing matched, or the folder does not
// exist), false when the folder could not be searched (for example a path beyond the platform's limit).
bool FindMasterFiles(const std::string& pattern, std::vector<std::string>& names);
