// The update plan "info.txt" as data: its 42 header lines and its entry lines, read from the file's
// bytes by portable code (no Windows calls), so that the program and the medium checker share one
// reader. Shift-JIS is walked by framework/sjis_text.h.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Number of header lines before the entry lines.
constexpr int kPlanHeaderLines = 42;
// Where the header's parts lie (line numbers, from 1).
constexpr int kPlanMasterFlagLine = 18;
constexpr int kPlanSettingsLine = 19;
constexpr int kPlanCategoryLine = 20;
constexpr int kPlanPictureLine = 22;   // 22-25: the background, the notice, target and confirmation pages
constexpr int kPlanNoticeLine = 26;
constexpr int kPlanGuideLine = 27;
constexpr int kPlanKeywordLine = 28;   // 28-42: the title keywords of kinds 1-15

// The kind of an entry: an LHA archive to extract (named without ".lzh"), or any other value, a
// single file copied as it is.
constexpr int kArchiveEntryKind = 1;

// One entry line: "disk,kind,name,destination".
struct PlanEntry {
    int Disk = 0;              // field 1, a number of 1 or more; 1 is the disk the program started from
    int Kind = 0;              // field 2 as atoi reads it; kArchiveEntryKind or a single file
    std::string Name;          // field 3, upper-cased, relative to SourceDir
    std::string Destination;   // field 4, the subfolder of the installed system, as written
    int Line = 0;              // line number in the plan (43 and up)

    bool IsArchive() const { return Kind == kArchiveEntryKind; }
};

// The header lines under their member names, and the entries in file order.
struct UpdatePlan {
    std::string TargetFolder;         // line 16; later the folder the user confirmed
    std::string SettingsFileName;     // line 19, or "NULL"
    std::string UninstallNames[15];   // lines 1-15
    std::string VersionFileCode;      // line 17
    std::string MasterAdjustFlag;     // line 18
    std::string SystemCategory;       // line 20
    std::string ViewPicture;          // line 22
    std::string NoticePicture;        // line 23
    std::string TargetPicture;        // line 24
    std::string ConfirmPicture;       // line 25
    std::string NoticeText;           // line 26, tabs turned into line breaks
    std::string GuideText;            // line 27, tabs turned into line breaks
    std::string NewVersion;           // line 21
    std::string TitleKeywords[15];    // lines 28-42
    std::vector<PlanEntry> Entries;   // the entry lines after line 42
};

enum class PlanStatus {
    Read,      // every line could be read and every entry line is well formed
    Missing,   // the file could not be opened
    BadLine,   // an entry line is malformed: no entries are kept, a half-read plan never installs
};

// What is wrong with a malformed entry line.
enum class PlanLineFault {
    None,
    Fields,       // not four non-empty comma-separated fields
    DiskNumber,   // the disk field is not a number of 1 or more
};

struct PlanReading {
    PlanStatus Status = PlanStatus::Missing;
    UpdatePlan Plan;
    int BadLine = 0;                     // number of the first malformed entry line
    int LinesInFile = 0;                 // lines the file holds up to its end (or its Ctrl-Z)
    std::vector<std::string> RawLines;   // every line as read, before any conversion
    // What is wrong with the first malformed entry line.
    PlanLineFault Fault = PlanLineFault::None;
};

// Reads a plan from the bytes of its file, as a text-mode read sees them: CR LF or LF ends a line,
// Ctrl-Z ends the file, a header line the file lacks reads as empty, blank entry lines are skipped.
PlanReading ParsePlan(const std::string& bytes);
// The same for a file; Status Missing when it cannot be read.
PlanReading ReadPlanFile(const std::string& path);

// Turns the tab marks of a one-line text into CR LF line breaks, at most 100 of them: each tab and
// the byte after it become CR and LF. A tab that is the last byte becomes CR LF (one byte longer).
void TabsToLineBreaks(std::string& text);

// Splits an entry line into its four comma-separated fields, as the reader does: each must hold at
// least one character; anything after a fourth comma is ignored. False for a malformed line.
bool SplitEntryLine(const std::string& line, std::string fields[4]);

// The disk field of an entry line as a disk number: decimal digits (blanks around them allowed)
// giving 1 or more; 0 for anything else (empty, a sign, other characters, 0, too large).
int DiskNumberOf(const std::string& field);

// The text split into lines as a text-mode read gives them.
std::vector<std::string> TextModeLines(const std::string& bytes);
