// The files on the disks: what the program needs on disk 1, every entry's file on its disk, the
// START archives of every kind the plan can identify, and the room the files take.
#include <set>

#include "tools/check/checks.h"
#include "framework/sjis_text.h"

namespace check {

namespace {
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

void CheckMediumFiles(CheckState& s)
{
    const Medium& m = s.medium;
    const UpdatePlan& plan = s.reading.Plan;
    for (const char* name : {"Tovrin.exe", "UNLHA32.dll"})
        if (!FindNative(m.FolderOf(1), name))
            s.report.Error(DiskPlace(s, 1, name), "ディスク 1 にありません");

    // Which names each disk must hold, for the files nobody asks for.
    std::vector<std::set<std::string>> wanted(m.Disks() + 1);
    auto want = [&](int disk, const std::string& sjisPath) {
        const auto parts = PathComponents(sjisPath);
        const int d = m.FolderMedium() ? 1 : disk;
        if (!parts.empty() && d >= 1 && d <= m.Disks())
            wanted[d].insert(NameKey(Native(parts[0])));
    };
    for (const char* name : {"Tovrin.exe", "UNLHA32.dll", "info.txt"})
        wanted[1].insert(NameKey(name));
    for (const std::string* p : {&plan.ViewPicture, &plan.NoticePicture, &plan.TargetPicture, &plan.ConfirmPicture})
        want(1, *p);

    std::set<int> unnamedDisks;
    int current = 1;
    const std::vector<int> kinds = ReachableKinds(plan);
    for (const PlanEntry& e : plan.Entries) {
        const std::string where = Report::Line(e.Line);
        if (e.Disk < 1)
            continue;
        const bool prompted = AsksForDisk(e, current, !m.FolderMedium());
        if (prompted)
            current = e.Disk;
        const std::string folder = m.FolderOf(e.Disk);
        if (folder.empty()) {
            if (unnamedDisks.insert(e.Disk).second)
                s.report.Error(where,
                               "ディスク " + std::to_string(e.Disk) + " のフォルダが指定されていません (ディスクは " +
                                   std::to_string(m.Disks()) + " 枚)");
            continue;
        }
        if (!IsStartEntry(e)) {
            want(e.Disk, PlanFileOf(e));
            if (!FindFile(folder, PlanFileOf(e)))
                s.report.Error(where, OnDisk(s, e.Disk) + " に " + Shown(PlanFileOf(e)) + " がありません");
            continue;
        }
        // START: one archive per kind, the kind's number appended to the name.
        std::string missing;
        std::vector<int> keywordLines;
        int present = 0;
        for (int k : kinds) {
            const std::string name = MediumFileOf(e, k);
            want(e.Disk, name);
            if (FindFile(folder, name)) {
                ++present;
                continue;
            }
            missing += (missing.empty() ? "" : ", ") + Shown(name);
            if (k >= kFirstTitleKind && k <= kLastTitleKind)
                keywordLines.push_back(kPlanKeywordLine + k - kFirstTitleKind);
        }
        if (present == 0)
            s.report.Error(where, OnDisk(s, e.Disk) + " に START 書庫が 1 つもありません (" + missing + ")");
        else if (!missing.empty())
            s.report.Warning(
                where,
                OnDisk(s, e.Disk) + " に " + missing + " がありません。その種類のシステム" +
                    (keywordLines.empty() ? std::string() : " (" + Ranges(keywordLines) + " 行目のキーワード)") +
                    "では START "
                    "の展開で更新が止まります。使わない種類なら、そのキーワードがどのタイトルにも現れないことを確かめて"
                    "ください");
        // The disk prompt looks for the entry's name as written, before the kind is appended.
        want(e.Disk, PlanFileOf(e));
        if (prompted && !FindFile(folder, PlanFileOf(e)))
            s.report.Error(where,
                           "ディスク " + std::to_string(e.Disk) + " を求めるとき " + Shown(PlanFileOf(e)) +
                               " を探すので、いつまでも先へ進めません。START の項目はディスク 1 "
                               "に置くか、同じディスクの別の項目の後にしてください");
    }
    if (!m.FolderMedium()) {
        int last = 0;
        for (const PlanEntry& e : plan.Entries)
            last = std::max(last, e.Disk);
        for (int d = std::max(last, 1) + 1; d <= m.Disks(); ++d)
            s.report.Warning("ディスク " + std::to_string(d), "計画にこのディスクの項目がありません");
    }

    // Files no one asks for: often a name misspelt in the plan or on the disk.
    for (int d = 1; d <= m.Disks(); ++d) {
        std::vector<FolderItem> items;
        ListFolder(m.folders[d - 1], items);
        for (const FolderItem& item : items) {
            const std::string key = NameKey(item.name);
            bool start = false;   // START<n>.lzh of a kind the plan cannot identify
            if (key.compare(0, 5, "START") == 0 && key.size() > 9 && key.compare(key.size() - 4, 4, ".LZH") == 0)
                start = key.find_first_not_of("0123456789", 5) == key.size() - 4;
            if (!wanted[d].count(key) && !start)
                s.report.Warning(DiskPlace(s, d, item.name), "計画で使われていないファイルです");
        }
    }
}

void CheckCapacity(CheckState& s)
{
    for (int d = 1; d <= s.medium.Disks(); ++d) {
        const std::string& folder = s.medium.folders[d - 1];
        const DiskUse use = MeasureDisk(folder);
        const std::string name = s.medium.FolderMedium() ? std::string("媒体") : "ディスク " + std::to_string(d);
        if (!s.capacity.limited) {
            s.summary.push_back(name + ": " + Grouped(use.bytes) + " バイト (容量の検査なし)");
            continue;
        }
        const Capacity& c = s.capacity;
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
        if (c.rootEntries && use.rootEntries > c.rootEntries)
            s.report.Error(name,
                           "ルートディレクトリの項目が " + std::to_string(use.rootEntries) + " あり、" +
                               std::to_string(c.rootEntries) + " を超えます");
    }
}

}   // namespace check
