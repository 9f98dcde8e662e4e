// The dry run: what an update of an installed system would do, as the update's rulebook
// (update/rules.h) decides it for the run itself (settings file, marker files, kind of system,
// entries in plan order, settings keys, material masters), with nothing written.
#include <map>
#include <set>

#include "framework/sjis_text.h"
#include "tools/check/checks.h"
#include "update/ini_file.h"
#include "update/rules.h"

namespace check {

namespace {
const char* const kRefusedFolder = "ｲﾝｽﾄｰﾙ先ﾌｫﾙﾀﾞが正しくないと思われます。";
const char* const kRefusedVersion = "このバージョンへの更新はできません。";
const char* const kTargetPlace = "インストール先";

// Relative Shift-JIS path with '\' separators, as the user reads it.
std::string Relative(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : "\\") + p;
    return out;
}

std::string ShownPath(const std::vector<std::string>& parts) { return Shown(Relative(parts)); }

// The installed system as the rulebook sees it, found on this machine: paths formed as the program
// forms them (from the target folder, a drive letter, or the current folder) are looked up with
// letters in any case; file names come back in Shift-JIS.
class CheckedSystem : public SystemFiles {
public:
    explicit CheckedSystem(const std::string& target) : target_(target) {}

    bool Exists(const std::string& path) const override
    {
        std::string native;
        return FindSystemPath(target_, path, native);
    }

    std::string ReadKey(const std::string& iniPath, const std::string& section, const std::string& key,
                        const std::string& fallback) const override
    {
        return Settings(iniPath).Get(section, key, fallback);
    }

    bool ListFiles(const std::string& folder, std::vector<std::string>& names) const override
    {
        names.clear();
        std::string native;
        std::vector<FolderItem> items;
        if (!FindSystemPath(target_, folder, native))
            return true;
        if (!ListFolder(native, items))
            return false;
        for (const FolderItem& item : items)
            if (!item.folder)
                names.push_back(Sjis(item.name));
        return true;
    }

    // The settings file whole (empty when it cannot be read).
    IniFile Settings(const std::string& iniPath) const
    {
        std::string native, bytes;
        if (FindSystemPath(target_, iniPath, native))
            ReadWholeFile(native, bytes);
        return IniFile(bytes);
    }

private:
    std::string target_;
};

class DryRunner {
public:
    DryRunner(CheckState& s, const std::string& target, std::vector<std::string>& lines)
        : s_(s), plan_(s.reading.Plan), target_(target), system_(target), lines_(lines)
    {}

    void Run()
    {
        if (!IsFolder(target_)) {
            s_.report.Error(kTargetPlace, "フォルダ " + target_ + " がありません");
            return;
        }
        course_ = PlanCourse(plan_, plan_.SettingsFileName, Sjis(target_), system_);
        if (!Identified())
            return;
        folder_ = course_.Settings.Folder;
        settings_ = system_.Settings(course_.SettingsPath);
        // The update log goes into the system's folder once the system is identified.
        lines_.push_back(std::string("  記録 TOVRIN.LOG (更新ログ") +
                         (system_.Exists(AsFolder(folder_) + "TOVRIN.LOG") ? "に追記)" : "を作成)"));
        for (const EntryCourse& entry : course_.Entries)
            if (!Install(entry))
                return;
        for (const KeyStamp& stamp : course_.Stamps)
            SetKey(stamp);
        ConvertMasters();
    }

private:
    void Refuse(const char* message, const std::string& why)
    {
        s_.report.Error(kTargetPlace, std::string("更新は「") + message + "」で拒否されます: " + why);
    }

    // The settings file and the kind, or the refusal the run would show.
    bool Identified()
    {
        const std::string settings = plan_.SettingsFileName == kSearchSettingsName
            ? std::string("corvik1.ini または dremola1.ini")
            : Shown(course_.Settings.Name);
        const KindFinding& kind = course_.Kind;
        switch (course_.Refused) {
        case Refusal::NoSettingsFile:
            Refuse(kRefusedFolder, "設定ファイル " + settings + " がありません");
            return false;
        case Refusal::NoMarkerFile:
            Refuse(kRefusedVersion,
                   course_.Marker == MarkerFault::NoMenuFile
                       ? "cv2menu.ini、cv1menu.ini、formater.exe のどれもありません"
                       : "bmp\\LAYER2L.BMP がありません");
            return false;
        case Refusal::UnknownKind:
            Refuse(kRefusedVersion,
                   "TITLE「" + Shown(kind.Title) + "」に " + std::to_string(kPlanKeywordLine) + "～" +
                       std::to_string(kPlanKeywordLine + 14) + " 行目のキーワードがどれもありません");
            return false;
        case Refusal::None:
            break;
        }
        std::string how = "(MAKER=" + Shown(kind.Maker) + ")";
        if (!kind.ByMaker)
            how = "(TITLE「" + Shown(kind.Title) + "」に " + std::to_string(kPlanKeywordLine + kind.Keyword - 1) +
                " 行目のキーワード「" + Shown(plan_.TitleKeywords[kind.Keyword - 1]) + "」)";
        lines_.push_back("  設定ファイル " + Shown(course_.Settings.Name) + "、システムの種類 " +
                         std::to_string(kind.Kind) + " " + how);
        return true;
    }

    // The components of a path of the system below its folder.
    std::vector<std::string> Below(const std::string& path) const
    {
        return PathComponents(path.compare(0, folder_.size(), folder_) == 0 ? path.substr(folder_.size()) : path);
    }

    // The folders an entry's destination needs, each made when missing (the program makes the last
    // one; the archive library makes all of them).
    bool MakeFolders(const std::vector<std::string>& folder, bool all, int line)
    {
        std::vector<std::string> at;
        for (size_t i = 0; i < folder.size(); ++i) {
            at.push_back(folder[i]);
            const std::string key = Relative(at);
            if (madeFolders_.count(UpperAscii(key)) || FindFile(target_, key))
                continue;
            if (!all && i + 1 < folder.size()) {
                s_.report.Error(Report::Line(line),
                                "インストール先に " + ShownPath(at) +
                                    " がないため、展開先のフォルダを作れず、コピーが失敗します");
                return false;
            }
            madeFolders_.insert(UpperAscii(key));
            lines_.push_back("  フォルダ作成 " + ShownPath(at));
        }
        return true;
    }

    void Write(const std::vector<std::string>& file, uint64_t size)
    {
        const std::string key = UpperAscii(Relative(file));
        FolderItem old;
        std::string verb;
        if (written_.count(key))
            verb = "置換 " + ShownPath(file) + " (" + Grouped(written_[key]) + " → " + Grouped(size) + " バイト)";
        else if (FindFile(target_, Relative(file), &old) && !old.folder)
            verb = "置換 " + ShownPath(file) + " (" + Grouped(old.size) + " → " + Grouped(size) + " バイト)";
        else
            verb = "追加 " + ShownPath(file) + " (" + Grouped(size) + " バイト)";
        written_[key] = size;
        lines_.push_back("  " + verb);
    }

    void SetKey(const KeyStamp& stamp)
    {
        const std::string old =
            settings_.Has(stamp.Section, stamp.Key) ? Shown(settings_.Get(stamp.Section, stamp.Key, "")) : "(なし)";
        lines_.push_back("  設定 " + Shown(course_.Settings.Name) + " [" + Shown(stamp.Section) + "] " +
                         Shown(stamp.Key) + ": " + old + " → " + Shown(stamp.Value));
    }

    bool CopySingleFile(const EntryCourse& entry)
    {
        const std::vector<std::string> file = Below(entry.Target);
        if (!MakeFolders(std::vector<std::string>(file.begin(), file.end() - 1), false, entry.Entry->Line))
            return false;
        FolderItem item;
        if (!FindFile(s_.medium.FolderOf(entry.Entry->Disk), entry.MediumFile, &item)) {
            s_.report.Error(Report::Line(entry.Entry->Line),
                            Shown(entry.MediumFile) + " がないため、更新はここで止まります");
            return false;
        }
        Write(file, item.size);
        return true;
    }

    bool Install(const EntryCourse& entry)
    {
        const PlanEntry& e = *entry.Entry;
        if (!e.IsArchive())
            return CopySingleFile(entry);
        for (const KeyStamp& stamp : entry.StampsBefore)
            SetKey(stamp);
        std::string path;
        if (!FindFile(s_.medium.FolderOf(e.Disk), entry.MediumFile, nullptr, &path)) {
            s_.report.Error(Report::Line(e.Line),
                            "この種類のシステムには " + Shown(entry.MediumFile) +
                                " が要りますが、媒体にないため更新はここで止まります");
            return false;
        }
        const auto found = s_.archives.find(path);
        if (found == s_.archives.end() || !found->second.sound) {
            s_.report.Error(Report::Line(e.Line),
                            Shown(entry.MediumFile) + " を展開できないため、更新はここで止まります");
            return false;
        }
        if (!MakeFolders(Below(entry.Destination), true, e.Line))
            return false;
        for (const ArchiveMember& m : found->second.members)
            Write(Below(MemberTargetOf(entry.Destination, m.name)), m.size);
        return true;
    }

    // Where the masters come from, when the key leaves it to the current folder or names a folder
    // that is not there; false when none will be converted.
    bool MasterDirUsable()
    {
        const std::string& dir = course_.MasterDir;
        if (dir.empty()) {
            const bool file = system_.Exists(MasterSettingsOf(folder_));
            s_.report.Warning(kTargetPlace,
                              std::string(file ? "corvik1.ini の [DIR] MASTER が空の" : "corvik1.ini がない") +
                                  "ため、マスタは更新の現在のフォルダ (ウィザードでは Tovrin.exe "
                                  "を起動したドライブのルート、無人の更新では起動したときのフォルダ) の 1\\ と 21\\ "
                                  "から探されます。次の一覧はこの tovrin-check の現在のフォルダから探したものです");
            return true;
        }
        if (!EndsWithSeparator(dir))
            s_.report.Warning(
                kTargetPlace,
                "corvik1.ini の [DIR] MASTER「" + Shown(dir) + "」が \\ で終わっていないため、マスタのフォルダは " +
                    Shown(course_.MasterFolders[0]) + " と " + Shown(course_.MasterFolders[1]) + " になります");
        else if (!system_.Exists(dir)) {
            // The drive is there but not the folder: the update will find no master to convert.
            if (system_.Exists(DriveRootOf(dir)))
                s_.report.Warning(kTargetPlace,
                                  "corvik1.ini の [DIR] MASTER のフォルダ " + Shown(dir) +
                                      " がありません。マスタは変換されません");
            else
                s_.report.Warning(kTargetPlace, "マスタのフォルダ " + Shown(dir) + " をこの環境では確かめられません");
            return false;
        }
        return true;
    }

    // "1\", then "21\" of the master folder setting.
    void ConvertMasters()
    {
        if (!course_.Masters || !MasterDirUsable())
            return;
        for (const std::string& folder : course_.MasterFolders) {
            const std::string shownFolder = Shown(folder);
            if (!system_.Exists(folder)) {
                lines_.push_back("  マスタ変換 " + shownFolder + ": フォルダがありません (変換なし)");
                continue;
            }
            int count = 0;
            for (const std::string& master : course_.MasterFiles) {
                if (FolderOf(master) == folder) {
                    lines_.push_back("  マスタ変換 " + Shown(master));
                    ++count;
                }
            }
            lines_.push_back("  マスタ変換 " + shownFolder + ": " + std::to_string(count) + " ファイル");
        }
    }

    CheckState& s_;
    const UpdatePlan& plan_;
    std::string target_;
    CheckedSystem system_;
    std::vector<std::string>& lines_;
    UpdateCourse course_;
    std::string folder_;   // the system's folder as the checks completed it (Shift-JIS)
    IniFile settings_{std::string()};
    std::set<std::string> madeFolders_;
    std::map<std::string, uint64_t> written_;
};
}   // namespace

void DryRun(CheckState& s, const std::string& target, std::vector<std::string>& lines)
{
    lines.push_back("更新の予定 (" + target + "、書き込みはしません):");
    DryRunner(s, target, lines).Run();
}

}   // namespace check
