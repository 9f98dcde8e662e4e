// tovrin-check: checks an update medium (its plan, disks, archives and pictures) the way the
// program will read it, and with --target tells what an update of an installed system would do.
//
//   tovrin-check [--capacity BYTES|1440k|none] [--target SYSTEMFOLDER] MEDIUM...
//
// MEDIUM is the medium's folder, or the folders of its floppy disks in order (disk 1 first).
// Exit code: 0 no errors, 1 errors found, 2 the check could not run.
#include <algorithm>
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

// What the command line asks for.
struct Options {
    std::string target;
    std::string capacity;
    bool hasTarget = false;
};

// The options and the medium's folders; the usage's exit code when they cannot be taken, else 0.
int ReadArguments(const std::vector<std::string>& args, CheckState& s, Options& options)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h")
            return Usage("");
        if (a == "--capacity" || a == "--target") {
            if (i + 1 >= args.size())
                return Usage(a + " の値がありません");
            (a == "--target" ? options.target : options.capacity) = args[++i];
            options.hasTarget = options.hasTarget || a == "--target";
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
    if (options.hasTarget && !IsFolder(options.target))
        return Usage("インストール先のフォルダ " + options.target + " がありません");
    return 0;
}

// The room of a disk: as asked, or a floppy for disk folders and none for one folder that holds
// several disks' files. False when the asked room is not understood.
bool ChooseCapacity(const std::string& asked, CheckState& s)
{
    if (!asked.empty())
        return ParseCapacity(asked, s.capacity);
    int lastDisk = 1;
    for (const PlanEntry& e : s.reading.Plan.Entries)
        lastDisk = std::max(lastDisk, e.Disk);
    s.capacity = s.medium.FolderMedium() && lastDisk > 1 ? Capacity() : FloppyCapacity();
    return true;
}

// The findings, the disks' use and the dry run, then the count; the exit code.
int PrintResults(const CheckState& s, const std::vector<std::string>& dryRun)
{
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
}   // namespace

int main(int argc, char** argv)
{
    CheckState s;
    Options options;
    if (const int refused = ReadArguments(Arguments(argc, argv), s, options))
        return refused;

    std::string planPath;
    s.planFound =
        FindNative(s.medium.folders[0], "info.txt", nullptr, &planPath) && ReadWholeFile(planPath, s.planBytes);
    if (s.planFound)
        s.reading = ParsePlan(s.planBytes);
    else
        s.report.Error("info.txt", "ディスク 1 に計画ファイル info.txt がありません");
    if (!ChooseCapacity(options.capacity, s))
        return Usage("容量 " + options.capacity + " がわかりません");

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
    if (options.hasTarget && s.planFound && s.reading.Status == PlanStatus::Read)
        DryRun(s, options.target, dryRun);
    return PrintResults(s, dryRun);
}
