#include "app/plan.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/tovrin_view.h"
#include "framework/mbstring.h"

std::string SourceDir;

std::string FormSourceDir(const std::string& programPath)
{
    std::string drive;
    size_t start = 0;
    if (programPath.size() >= 2 && programPath[1] == ':' && !IsLeadByte(static_cast<unsigned char>(programPath[0]))) {
        drive = programPath.substr(0, 2);
        start = 2;
    }
    std::string rest = programPath.substr(start);
    size_t sep = LastPathSeparator(rest);
    std::string folder = sep == std::string::npos ? std::string() : rest.substr(0, sep + 1);
    std::string dir = drive + folder;
    if (dir.size() == 3)
        dir.resize(2);
    return dir;
}

std::string ProgramPath()
{
    for (DWORD size = MAX_PATH;; size *= 2) {
        std::vector<char> buf(size, '\0');
        DWORD n = GetModuleFileNameA(nullptr, buf.data(), size);
        if (n == 0)
            return std::string();
        if (n < size)
            return std::string(buf.data(), n);
        if (size >= 65536)
            return std::string(buf.data(), n);
    }
}

void TabsToLineBreaks(std::string& text)
{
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

namespace {

// One line of a text-mode file without its line end, of any length. False at the end of the file.
bool ReadLine(FILE* f, std::string& line)
{
    line.clear();
    char buf[512];
    bool any = false;
    while (fgets(buf, sizeof buf, f)) {
        any = true;
        line += buf;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            return true;
        }
    }
    return any;
}

bool IsBlank(const std::string& line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

// Splits an archive line into its four comma-separated fields. Each must hold at least one
// character; anything after a fourth comma is ignored.
bool SplitArchiveLine(const std::string& line, std::string fields[4])
{
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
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

}  // namespace

CTovrinView::CTovrinView() = default;

int CTovrinView::ReadPlan()
{
    EntryCount = 0;
    PlanBadLine = 0;
    PlanFound = false;
    ArchiveNames.clear();
    DestFolders.clear();
    DiskNumbers.clear();
    Kinds.clear();

    std::string path = SourceDir + "info.txt";
    FILE* f = fopen(path.c_str(), "rt");
    if (!f)
        return 0;
    PlanFound = true;

    auto next = [&](std::string& member) {
        if (!ReadLine(f, member))
            member.clear();
    };
    for (auto& name : UninstallNames) next(name);
    next(TargetFolder);
    next(VersionFileCode);
    next(MasterAdjustFlag);
    next(SettingsFileName);
    next(SystemCategory);
    next(NewVersion);
    next(ViewPicture);
    next(NoticePicture);
    next(TargetPicture);
    next(ConfirmPicture);
    next(NoticeText);
    next(GuideText);
    for (auto& keyword : TitleKeywords) next(keyword);

    EntryCount = 0;
    std::string line;
    for (int number = PlanHeaderLines + 1; ReadLine(f, line); ++number) {
        if (IsBlank(line))
            continue;
        std::string fields[4];
        if (!SplitArchiveLine(line, fields)) {
            PlanBadLine = number;
            break;
        }
        DiskNumbers.push_back(atoi(fields[0].c_str()));
        Kinds.push_back(atoi(fields[1].c_str()));
        ArchiveNames.push_back(UpperAscii(fields[2]));
        DestFolders.push_back(fields[3]);
        ++EntryCount;
    }
    if (PlanBadLine != 0) {
        EntryCount = 0;
        ArchiveNames.clear();
        DestFolders.clear();
        DiskNumbers.clear();
        Kinds.clear();
    }

    TabsToLineBreaks(NoticeText);
    TabsToLineBreaks(GuideText);
    fclose(f);
    return PlanBadLine == 0 ? 1 : 0;
}
