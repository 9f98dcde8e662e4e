// tovrin-check: checks an update medium (its plan, disks, archives and pictures) the way the
// program will read it, and with --target tells what an update of an installed system would do.
//
//   tovrin-check [--capacity BYTES|1440k|none] [--target SYSTEMFOLDER] MEDIUM...
//
// MEDIUM is the medium's folder, or the folders of its floppy disks in order (disk 1 first).
// Exit code: 0 no errors, 1 errors found, 2 the check could not run.
#include <cstdio>

#include "tools/check/checks.h"
#include "framework/sjis_text.h"

using namespace check;

namespace {
int Usage(const std::string& why)
{
    if (!why.empty())
        WriteLine("tovrin-check: " + why);
    WriteLine("使い方: tovrin-check [--capacity BYTES|1440k|none] [--target システムのフォルダ] 媒体のフォルダ...");
    WriteLine("  媒体のフォルダ: 媒体のフォルダ 1 つ、またはフロッピーディスクのフォルダを 1 枚目から順に");
    WriteLine("  --capacity: 1 枚の容量 (既定は 1.44MB フロッピー。ただし 1 つのフォルダに 2 枚目以降の");
    WriteLine("              ファイルもある媒体は容量を調べません)。none で調べません");
    WriteLine("  --target:   インストールされたシステムのフォルダ。更新が何をするかを書き込みなしで示します");
    WriteLine("終了コード: 0 エラーなし、1 エラーあり、2 検査できません");
    return 2;
}
}   // namespace

int main(int argc, char** argv)
{
    CheckState s;
    std::string target, capacityText;
    bool hasTarget = false;
    const std::vector<std::string> args = Arguments(argc, argv);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h")
            return Usage("");
        if (a == "--capacity" || a == "--target") {
            if (i + 1 >= args.size())
                return Usage(a + " の値がありません");
            (a == "--target" ? target : capacityText) = args[++i];
            hasTarget = hasTarget || a == "--target";
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage("知らないオプション " + a);
        } else {
            s.medium.folders.push_back(a);
        }
    }
    if (s.medium.folders.empty())
        return Usage("媒体のフォルダを指定してください");
    for (const std::string& f : s.medium.folders)
        if (!IsFolder(f))
            return Usage("フォルダ " + f + " がありません");
    if (hasTarget && !IsFolder(target))
        return Usage("インストール先のフォルダ " + target + " がありません");

    std::string planPath;
    s.planFound =
        FindNative(s.medium.folders[0], "info.txt", nullptr, &planPath) && ReadWholeFile(planPath, s.planBytes);
    if (s.planFound) {
        s.reading = ParsePlan(s.planBytes);
    } else {
        s.report.Error("info.txt", "ディスク 1 に計画ファイル info.txt がありません");
    }

    // Capacity: a floppy for disk folders; none for one folder that holds several disks' files.
    if (!capacityText.empty()) {
        if (!ParseCapacity(capacityText, s.capacity))
            return Usage("容量 " + capacityText + " がわかりません");
    } else {
        int lastDisk = 1;
        for (const PlanEntry& e : s.reading.Plan.Entries)
            lastDisk = std::max(lastDisk, e.Disk);
        s.capacity = s.medium.FolderMedium() && lastDisk > 1 ? Capacity() : FloppyCapacity();
    }

    if (s.planFound) {
        CheckPlanText(s);
        CheckPlanHeader(s);
        CheckEntries(s);
        CheckMediumFiles(s);
        CheckArchives(s);
        CheckPictures(s);
    }
    CheckCapacity(s);
    std::vector<std::string> dryRun;
    if (hasTarget && s.planFound && s.reading.Status == PlanStatus::Read)
        DryRun(s, target, dryRun);

    for (const Finding& f : s.report.Findings())
        WriteLine(Format(f));
    for (const std::string& line : s.summary)
        WriteLine(line);
    for (const std::string& line : dryRun)
        WriteLine(line);
    const int errors = s.report.Count(Severity::Error);
    WriteLine("エラー " + std::to_string(errors) + " 件、警告 " + std::to_string(s.report.Count(Severity::Warning)) +
              " 件");
    return errors ? 1 : 0;
}
