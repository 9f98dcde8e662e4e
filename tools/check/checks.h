// The checks of a medium, and the dry run of an update on an installed system.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "update/plan_file.h"
#include "update/rules.h"
#include "tools/check/medium.h"
#include "tools/check/report.h"

namespace check {

// A member the archive library would write: `e` extracts without folders.
struct ArchiveMember {
    std::string name;   // Shift-JIS, the file name only
    uint64_t size = 0;
};

struct ArchiveContents {
    bool sound = false;                   // every member can be extracted
    std::vector<ArchiveMember> members;   // in archive order
};

struct CheckState {
    Medium medium;
    Capacity capacity;
    std::string planBytes;
    PlanReading reading;
    bool planFound = false;
    Report report;
    std::map<std::string, ArchiveContents> archives;   // by full path on the medium
    std::vector<std::string> summary;                  // lines after the findings (disk use)
};

// The plan's text and header lines, and its entry lines.
void CheckPlanText(CheckState& s);
void CheckPlanHeader(CheckState& s);
void CheckEntries(CheckState& s);
// The files the program and the plan need on each disk, and the room they take.
void CheckMediumFiles(CheckState& s);
void CheckCapacity(CheckState& s);
// Every archive the plan can extract: headers, names, data.
void CheckArchives(CheckState& s);
// The pictures of lines 22-25.
void CheckPictures(CheckState& s);

// What an update of the system in `target` would do; writes nothing. Lines of the plan go to
// `lines`, refusals and doubts to the report.
void DryRun(CheckState& s, const std::string& target, std::vector<std::string>& lines);

}   // namespace check
