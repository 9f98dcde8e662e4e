/*
 * Turns the bytes of a plan file into a PlanReading. ReadPlanFile reads the whole file in binary
 * mode and passes it to ParsePlan. ParsePlan splits the bytes with TextModeLines and fills the 42
 * header members through ReadHeaderLines. It then parses each non-blank later line with
 * SplitEntryLine and DiskNumberOf, and the first bad line stops the reading and empties Entries.
 * Tabs in the notice and guide texts become line breaks only at the end, so RawLines keep the tabs
 * as read.
 */
#include "update/plan_file.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "framework/sjis_text.h"

void TabsToLineBreaks(std::string& text)
{
    // Overwriting the byte after a tab loses that byte: "A\tXB" becomes "A\r\nB". If that byte is
    // itself a tab, it is consumed and never converted on its own turn. Any tabs beyond the
    // hundredth stay.
    for (int i = 0; i < 100; ++i) {
        size_t tab = text.find('\t');
        if (tab == std::string::npos)
            return;
        text[tab] = '\r';
        if (tab + 1 < text.size())
            text[tab + 1] = '\n';
        else
            text.push_back('\n');
    }
}

std::vector<std::string> TextModeLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    // Bytes after the first Ctrl-Z are ignored, even when it lies mid-file.
    size_t end = bytes.find('\x1a');
    if (end == std::string::npos)
        end = bytes.size();
    size_t start = 0;
    while (start < end) {
        size_t lf = bytes.find('\n', start);
        // A final piece with no LF is kept as it is, including any trailing CR. Text that ends in
        // LF gets no empty last line: "a\r\nb" gives {"a","b"}, "a\n" gives {"a"}, and "" gives
        // none.
        if (lf == std::string::npos || lf >= end) {
            lines.push_back(bytes.substr(start, end - start));
            break;
        }
        // The lf > start test keeps an empty line from looking at the byte before start.
        size_t stop = lf > start && bytes[lf - 1] == '\r' ? lf - 1 : lf;
        lines.push_back(bytes.substr(start, stop - start));
        start = lf + 1;
    }
    return lines;
}

namespace {

bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

}   // namespace

bool SplitEntryLine(const std::string& line, std::string fields[4])
{
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        // Example: "1,1,START,sub" gives four fields, while "1,,x,y" stops at i=1 because end
        // equals pos. The fourth field ends at the next comma if there is one.
        size_t comma = line.find(',', pos);
        size_t end = comma == std::string::npos ? line.size() : comma;
        if (end == pos)
            return false;
        fields[i] = line.substr(pos, end - pos);
        if (i < 3) {
            if (comma == std::string::npos)
                return false;
            pos = comma + 1;
        }
    }
    return true;
}

int DiskNumberOf(const std::string& field)
{
    // Blanks count only at the ends; one inside the digits is a non-digit and gives 0.
    const size_t first = field.find_first_not_of(" \t");
    if (first == std::string::npos)
        return 0;
    const size_t last = field.find_last_not_of(" \t");
    long long number = 0;
    for (size_t i = first; i <= last; ++i) {
        if (field[i] < '0' || field[i] > '9')
            return 0;
        number = number * 10 + (field[i] - '0');
        // The check runs after every digit, so the long long never overflows: " 12 " gives 12, and
        // "2147483648" gives 0.
        if (number > INT_MAX)
            return 0;
    }
    return static_cast<int>(number);
}

namespace {

// The 42 header lines into their members; a line the file lacks reads as empty.
void ReadHeaderLines(const std::vector<std::string>& lines, UpdatePlan& plan)
{
    size_t next = 0;
    // next moves on even past the end of the file, so each member keeps its own line number. The
    // calls below must keep their order, because a member's place in the sequence is its line
    // number.
    auto header = [&](std::string& member) {
        member = next < lines.size() ? lines[next] : std::string();
        ++next;
    };
    for (auto& name : plan.UninstallNames)
        header(name);
    header(plan.TargetFolder);
    header(plan.VersionFileCode);
    header(plan.MasterAdjustFlag);
    header(plan.SettingsFileName);
    header(plan.SystemCategory);
    header(plan.NewVersion);
    header(plan.ViewPicture);
    header(plan.NoticePicture);
    header(plan.TargetPicture);
    header(plan.ConfirmPicture);
    header(plan.NoticeText);
    header(plan.GuideText);
    for (auto& keyword : plan.TitleKeywords)
        header(keyword);
}

}   // namespace

PlanReading ParsePlan(const std::string& bytes)
{
    PlanReading reading;
    reading.Status = PlanStatus::Read;
    reading.RawLines = TextModeLines(bytes);
    reading.LinesInFile = static_cast<int>(reading.RawLines.size());
    const auto& lines = reading.RawLines;
    UpdatePlan& plan = reading.Plan;
    ReadHeaderLines(lines, plan);

    for (size_t i = kPlanHeaderLines; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        if (IsBlank(lines[i]))
            continue;
        std::string fields[4];
        const bool split = SplitEntryLine(lines[i], fields);
        const int disk = split ? DiskNumberOf(fields[0]) : 0;
        // A split failure also lands here, with disk 0, and Fault tells the two cases apart.
        if (disk < 1) {
            reading.Status = PlanStatus::BadLine;
            reading.BadLine = number;
            reading.Fault = split ? PlanLineFault::DiskNumber : PlanLineFault::Fields;
            // Only Entries is emptied. The header members and RawLines keep what was read.
            plan.Entries.clear();
            break;
        }
        // atoi gives 0 for a non-numeric kind, which counts as a single file. Only the name is
        // upper-cased; the kind, name and destination fields are not trimmed.
        plan.Entries.push_back(PlanEntry{disk, atoi(fields[1].c_str()), UpperAscii(fields[2]), fields[3], number});
    }

    TabsToLineBreaks(plan.NoticeText);
    TabsToLineBreaks(plan.GuideText);
    return reading;
}

PlanReading ReadPlanFile(const std::string& path)
{
    // Binary mode keeps the CR and Ctrl-Z bytes for ParsePlan to handle itself.
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return PlanReading();
    std::string bytes;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    // On a read error the bytes gathered so far are dropped, and the default reading has Status
    // Missing.
    const bool failed = ferror(f) != 0;
    fclose(f);
    return failed ? PlanReading() : ParsePlan(bytes);
}
