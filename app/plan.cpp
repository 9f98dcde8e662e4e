#include "app/plan.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "app/tovrin_view.h"
#include "framework/sjis_text.h"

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

CTovrinView::CTovrinView() = default;

PlanStatus CTovrinView::ReadPlan()
{
    PlanReading reading = ReadPlanFile(SourceDir + "info.txt");
    PlanReadStatus = reading.Status;
    PlanBadLine = reading.BadLine;
    if (reading.Status != PlanStatus::Missing)
        static_cast<UpdatePlan&>(*this) = std::move(reading.Plan);
    else
        Entries.clear();
    return PlanReadStatus;
}
