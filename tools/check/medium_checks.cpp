// The files on the disks: what the program needs on disk 1, every entry's file on its disk, the
// START archives of every kind the plan can identify, and the room the files take.
#include <algorithm>
#include <set>

#include "framework/sjis_text.h"
#include "tools/check/checks.h"

namespace check {

namespace {
// With one folder no disk number is shown, only the name.
std::string DiskPlace(const CheckState& s, int disk, const std::string& name)
{
    if (s.medium.FolderMedium())
        return name;
    return "ディスク " + std::to_string(disk) + " " + name;
}

// Ascending numbers as "29, 31～42".
std::string Ranges(const std::vector<int>& numbers)
{
    std::string out;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        out += (out.empty() ? "" : ", ") + std::to_string(numbers[i]);
        if (j > i)
            out += (j == i + 1 ? ", " : "～") + std::to_string(numbers[j]);
        i = j + 1;
    }
    return out;
}

std::string OnDisk(const CheckState& s, int disk)
{
    return s.medium.FolderMedium() ? std::string("媒体のフォルダ") : "ディスク " + std::to_string(disk);
}
}   // namespace

namespace {

// The files of the medium against the plan, step by step; notes which names each disk must hold,
// for the files nobody asks for.
class MediumFiles {
public:
    // wanted_ holds Disks() + 1 sets, so disk numbers index it directly; set 0 is never filled.
    explicit MediumFiles(CheckState& s) : s_(s), m_(s.medium), plan_(s.reading.Plan), wanted_(m_.Disks() + 1) {}

    void Check()
    {
        CheckProgramFiles();
        // The START archives expected are those of the kinds ReachableKinds returns for this plan.
        const std::vector<int> kinds = ReachableKinds(plan_);
        std::set<int> unnamedDisks;
        int current = 1;
        for (const PlanEntry& e : plan_.Entries) {
            // Entries with a disk number below 1 are passed over.
            if (e.Disk < 1)
                continue;
            // current tracks the disk in the drive, moving only when AsksForDisk says this entry
            // makes the program ask for its disk.
            const bool prompted = AsksForDisk(e, current, !m_.FolderMedium());
            if (prompted)
                current = e.Disk;
            // A disk number without a folder is reported once, tracked through the set, and no
            // file is looked for.
            if (m_.FolderOf(e.Disk).empty()) {
                if (unnamedDisks.insert(e.Disk).second)
                    s_.report.Error(Report::Line(e.Line),
                                    "ディスク " + std::to_string(e.Disk) +
                                        " のフォルダが指定されていません (ディスクは " + std::to_string(m_.Disks()) +
                                        " 枚)");
                continue;
            }
            if (IsStartEntry(e))
                CheckStartArchives(e, kinds, prompted);
            else
                CheckEntryFile(e);
        }
        CheckDisksWithoutEntries();
        CheckUnwantedFiles();
    }

private:
    void Want(int disk, const std::string& sjisPath)
    {
        // Only the first component is recorded, because CheckUnwantedFiles lists only the top of
        // each disk: "SUB\A.LZH" marks "SUB". With one folder every file belongs to disk 1, and
        // disk numbers out of range are ignored.
        const auto parts = PathComponents(sjisPath);
        const int d = m_.FolderMedium() ? 1 : disk;
        if (!parts.empty() && d >= 1 && d <= m_.Disks())
            wanted_[d].insert(NameKey(Native(parts[0])));
    }

    // The program, its library, the plan and the pictures, on disk 1.
    void CheckProgramFiles()
    {
        // A missing program file is an error.
        for (const char* name : {"Tovrin.exe", "UNLHA32.dll"})
            if (!FindNative(m_.FolderOf(1), name))
                s_.report.Error(DiskPlace(s_, 1, name), "ディスク 1 にありません");
        // info.txt is looked for in main, so here it is only marked as wanted.
        for (const char* name : {"Tovrin.exe", "UNLHA32.dll", "info.txt"})
            wanted_[1].insert(NameKey(name));
        // The plan's pictures are marked as wanted on disk 1, but their presence is not checked
        // here.
        for (const std::string* p :
             {&plan_.ViewPicture, &plan_.NoticePicture, &plan_.TargetPicture, &plan_.ConfirmPicture})
            Want(1, *p);
    }

    void CheckEntryFile(const PlanEntry& e)
    {
        Want(e.Disk, PlanFileOf(e));
        if (!FindFile(m_.FolderOf(e.Disk), PlanFileOf(e)))
            s_.report.Error(Report::Line(e.Line), OnDisk(s_, e.Disk) + " に " + Shown(PlanFileOf(e)) + " がありません");
    }

    // START: one archive per kind, the kind's number appended to the name.
    void CheckStartArchives(const PlanEntry& e, const std::vector<int>& kinds, bool prompted)
    {
        const std::string folder = m_.FolderOf(e.Disk);
        const std::string where = Report::Line(e.Line);
        std::string missing;
        std::vector<int> keywordLines;
        int present = 0;
        for (int k : kinds) {
            const std::string name = MediumFileOf(e, k);
            Want(e.Disk, name);
            if (FindFile(folder, name)) {
                ++present;
                continue;
            }
            missing += (missing.empty() ? "" : ", ") + Shown(name);
            // A missing title kind points the user at its keyword's plan line: kind
            // kFirstTitleKind + 2 gives line kPlanKeywordLine + 2.
            if (k >= kFirstTitleKind && k <= kLastTitleKind)
                keywordLines.push_back(kPlanKeywordLine + k - kFirstTitleKind);
        }
        // No archive at all is an error; only some missing is a warning.
        if (present == 0)
            s_.report.Error(where, OnDisk(s_, e.Disk) + " に START 書庫が 1 つもありません (" + missing + ")");
        else if (!missing.empty())
            s_.report.Warning(
                where,
                OnDisk(s_, e.Disk) + " に " + missing + " がありません。その種類のシステム" +
                    (keywordLines.empty() ? std::string() : " (" + Ranges(keywordLines) + " 行目のキーワード)") +
                    "では START "
                    "の展開で更新が止まります。使わない種類なら、そのキーワードがどのタイトルにも現れないことを確かめて"
                    "ください");
        // The disk prompt looks for the entry's name as written, before the kind is appended.
        Want(e.Disk, PlanFileOf(e));
        // The unsuffixed name only has to exist when this entry makes the program ask for its
        // disk.
        if (prompted && !FindFile(folder, PlanFileOf(e)))
            s_.report.Error(where,
                            "ディスク " + std::to_string(e.Disk) + " を求めるとき " + Shown(PlanFileOf(e)) +
                                " を探すので、いつまでも先へ進めません。START の項目はディスク 1 "
                                "に置くか、同じディスクの別の項目の後にしてください");
    }

    void CheckDisksWithoutEntries()
    {
        if (m_.FolderMedium())
            return;
        int last = 0;
        for (const PlanEntry& e : plan_.Entries)
            last = std::max(last, e.Disk);
        // Disks after the highest disk any entry uses get a warning: the last used is 2 of 4
        // disks, so disks 3 and 4 are warned. With no entries, every disk from 2 on is warned.
        for (int d = std::max(last, 1) + 1; d <= m_.Disks(); ++d)
            s_.report.Warning("ディスク " + std::to_string(d), "計画にこのディスクの項目がありません");
    }

    // Files no one asks for: often a name misspelt in the plan or on the disk.
    void CheckUnwantedFiles()
    {
        for (int d = 1; d <= m_.Disks(); ++d) {
            std::vector<FolderItem> items;
            // A folder that cannot be listed leaves items empty, so it gets no warnings.
            ListFolder(m_.folders[d - 1], items);
            for (const FolderItem& item : items) {
                const std::string key = NameKey(item.name);
                bool start = false;   // START<n>.lzh of a kind the plan cannot identify
                // The size test requires at least one digit after "START". The first non-digit
                // from index 5 must be the dot of ".LZH", so "START12.LZH" qualifies but
                // "START.LZH" and "STARTX.LZH" do not.
                if (key.compare(0, 5, "START") == 0 && key.size() > 9 && key.compare(key.size() - 4, 4, ".LZH") == 0)
                    start = key.find_first_not_of("0123456789", 5) == key.size() - 4;
                if (!wanted_[d].count(key) && !start)
                    s_.report.Warning(DiskPlace(s_, d, item.name), "計画で使われていないファイルです");
            }
        }
    }

    CheckState& s_;
    const Medium& m_;
    const UpdatePlan& plan_;
    std::vector<std::set<std::string>> wanted_;
};

}   // namespace

void CheckMediumFiles(CheckState& s) { MediumFiles(s).Check(); }

// Measures each disk folder, adds a summary line for it, and reports an error when its clusters or
// root entries go over the capacity.
void CheckCapacity(CheckState& s)
{
    for (int d = 1; d <= s.medium.Disks(); ++d) {
        const std::string& folder = s.medium.folders[d - 1];
        const DiskUse use = MeasureDisk(folder);
        const std::string name = s.medium.FolderMedium() ? std::string("媒体") : "ディスク " + std::to_string(d);
        // Without a limit, only the byte total is reported.
        if (!s.capacity.limited) {
            s.summary.push_back(name + ": " + Grouped(use.bytes) + " バイト (容量の検査なし)");
            continue;
        }
        const Capacity& c = s.capacity;
        // A signed difference, so overflow shows as negative: 3000 clusters used of 2847 leaves
        // -153, which is 78336 bytes too many.
        const long long left = static_cast<long long>(c.clusters) - static_cast<long long>(use.clusters);
        std::string line = name + ": " + Grouped(use.bytes) + " バイト、" + Grouped(use.clusters) + " / " +
            Grouped(c.clusters) + " クラスタ使用";
        if (left >= 0)
            line += "、残り " + Grouped(static_cast<unsigned long long>(left) * 512) + " バイト";
        if (c.rootEntries)
            line += " (ルートディレクトリ " + std::to_string(use.rootEntries) + " / " + std::to_string(c.rootEntries) +
                " 項目)";
        s.summary.push_back(line);
        if (left < 0)
            s.report.Error(name,
                           c.label + " に収まりません: " + Grouped(static_cast<unsigned long long>(-left) * 512) +
                               " バイト多すぎます (512 バイトのクラスタ " + Grouped(use.clusters) + " 個、入るのは " +
                               Grouped(c.clusters) + " 個)" +
                               (d == 1 ? "。ディスク 1 は Tovrin.exe と UNLHA32.dll で大半が埋まります" : ""));
        // Only FloppyCapacity sets a root limit; ParseCapacity's byte sizes leave rootEntries at
        // 0, which skips this check.
        if (c.rootEntries && use.rootEntries > c.rootEntries)
            s.report.Error(name,
                           "ルートディレクトリの項目が " + std::to_string(use.rootEntries) + " あり、" +
                               std::to_string(c.rootEntries) + " を超えます");
    }
}

}   // namespace check
