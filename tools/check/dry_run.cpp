// The dry run: what an update of an installed system would do, found the way the update run finds
// it (settings file, marker files, kind of system, entries in plan order, settings keys, material
// masters), with nothing written.
#include <cstdlib>
#include <map>
#include <set>

#include "tools/check/checks.h"
#include "update/ini_file.h"
#include "tools/check/sjis_text.h"
#include "update/system_kind.h"

namespace check {

namespace {
const char* const kRefusedFolder = "ｲﾝｽﾄｰﾙ先ﾌｫﾙﾀﾞが正しくないと思われます。";
const char* const kRefusedVersion = "このバージョンへの更新はできません。";

// Relative Shift-JIS path with '\' separators, as the user reads it.
std::string Relative(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : "\\") + p;
    return out;
}

std::string ShownPath(const std::vector<std::string>& parts) { return Shown(Relative(parts)); }

class DryRunner {
public:
    DryRunner(CheckState& s, const std::string& target, std::vector<std::string>& lines)
        : s_(s), plan_(s.reading.Plan), target_(target), lines_(lines)
    {}

    void Run()
    {
        if (!IsFolder(target_)) {
            s_.report.Error("インストール先", "フォルダ " + target_ + " がありません");
            return;
        }
        if (!ChooseSettingsFile()) {
            Refuse(kRefusedFolder, "設定ファイル " + Shown(settingsName_) + " がありません");
            return;
        }
        if (!HasMarkerFiles())
            return;
        if (!IdentifyKind())
            return;
        lines_.push_back("  設定ファイル " + Shown(settingsName_) + "、" + kindText_);
        // The update log goes into the system's folder once the system is identified.
        lines_.push_back(std::string("  記録 TOVRIN.LOG (更新ログ") +
                         (FindFile(target_, "TOVRIN.LOG") ? "に追記)" : "を作成)"));
        for (const PlanEntry& e : plan_.Entries)
            if (!Install(e))
                return;
        StampSettings();
        ConvertMasters();
    }

private:
    void Refuse(const char* message, const std::string& why)
    {
        s_.report.Error("インストール先", std::string("更新は「") + message + "」で拒否されます: " + why);
    }

    bool Exists(const std::string& sjisPath) const { return FindFile(target_, sjisPath); }

    bool ChooseSettingsFile()
    {
        if (plan_.SettingsFileName != "NULL") {
            settingsName_ = plan_.SettingsFileName;
            return !settingsName_.empty() && Exists(settingsName_);
        }
        for (const char* name : {"corvik1.ini", "dremola1.ini"}) {
            settingsName_ = name;
            if (Exists(settingsName_))
                return true;
        }
        settingsName_ = "corvik1.ini または dremola1.ini";
        return false;
    }

    bool HasMarkerFiles()
    {
        const std::string upper = UpperAscii(settingsName_);
        if ((upper == "CORVIK1.INI" || upper == "TESSUN1.INI") && !Exists("cv2menu.ini") && !Exists("cv1menu.ini") &&
            !Exists("formater.exe")) {
            Refuse(kRefusedVersion, "cv2menu.ini、cv1menu.ini、formater.exe のどれもありません");
            return false;
        }
        if (!Exists("bmp\\LAYER2L.BMP")) {
            Refuse(kRefusedVersion, "bmp\\LAYER2L.BMP がありません");
            return false;
        }
        return true;
    }

    bool IdentifyKind()
    {
        std::string bytes, path;
        FindFile(target_, settingsName_, nullptr, &path);
        ReadWholeFile(path, bytes);
        settings_ = IniFile(bytes);
        if (UpperAscii(settingsName_) == "DREMOLA1.INI") {
            const std::string maker = settings_.Get("SYSTEM", "MAKER", "1");
            kind_ = atoi(maker.c_str()) == 1 ? kMakerOneKind : kOtherMakerKind;
            kindText_ = "システムの種類 " + std::to_string(kind_) + " (MAKER=" + Shown(maker) + ")";
            return true;
        }
        const std::string title = settings_.Get("SYSTEM", "TITLE", "");
        for (int k = kFirstTitleKind; k <= kLastTitleKind; ++k) {
            if (FindWhole(title, plan_.TitleKeywords[k - 1]) != std::string::npos) {
                kind_ = k;
                kindText_ = "システムの種類 " + std::to_string(k) + " (TITLE「" + Shown(title) + "」に " +
                    std::to_string(27 + k) + " 行目のキーワード「" + Shown(plan_.TitleKeywords[k - 1]) + "」)";
                return true;
            }
        }
        Refuse(kRefusedVersion, "TITLE「" + Shown(title) + "」に 28～42 行目のキーワードがどれもありません");
        return false;
    }

    // The folders an entry's destination needs, each made when missing (the program makes the last
    // one; the archive library makes all of them).
    bool MakeFolders(const std::vector<std::string>& folder, bool all, int line)
    {
        std::vector<std::string> at;
        for (size_t i = 0; i < folder.size(); ++i) {
            at.push_back(folder[i]);
            const std::string key = Relative(at);
            if (madeFolders_.count(UpperAscii(key)) || Exists(key))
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

    void SetKey(const std::string& key, const std::string& value)
    {
        const std::string old = settings_.Has("SYSTEM", key) ? Shown(settings_.Get("SYSTEM", key, "")) : "(なし)";
        lines_.push_back("  設定 " + Shown(settingsName_) + " [SYSTEM] " + Shown(key) + ": " + old + " → " +
                         Shown(value));
    }

    bool Install(const PlanEntry& e)
    {
        const std::vector<std::string> folder = PathComponents(e.Destination);
        if (!e.IsArchive()) {
            // The destination is put directly before the file name.
            const std::vector<std::string> file = PathComponents(e.Destination + FileNameOf(e.Name));
            if (!MakeFolders(std::vector<std::string>(file.begin(), file.end() - 1), false, e.Line))
                return false;
            FolderItem item;
            if (!FindFile(s_.medium.FolderOf(e.Disk), e.Name, &item)) {
                s_.report.Error(Report::Line(e.Line), Shown(e.Name) + " がないため、更新はここで止まります");
                return false;
            }
            Write(file, item.size);
            return true;
        }
        std::string name = e.Name;
        if (IsStartEntry(e)) {
            if (kind_ != kNoSystemKind)
                name += std::to_string(kind_);
            if (!plan_.NewVersion.empty() && kind_ <= kLastTitleKind)
                SetKey("Version", plan_.NewVersion);
        }
        std::string path;
        if (!FindFile(s_.medium.FolderOf(e.Disk), name + ".lzh", nullptr, &path)) {
            s_.report.Error(Report::Line(e.Line),
                            "この種類のシステムには " + Shown(name) +
                                ".lzh が要りますが、媒体にないため更新はここで止まります");
            return false;
        }
        const auto found = s_.archives.find(path);
        if (found == s_.archives.end() || !found->second.sound) {
            s_.report.Error(Report::Line(e.Line), Shown(name) + ".lzh を展開できないため、更新はここで止まります");
            return false;
        }
        if (!MakeFolders(folder, true, e.Line))
            return false;
        for (const ArchiveMember& m : found->second.members) {
            std::vector<std::string> file = folder;
            file.push_back(m.name);
            Write(file, m.size);
        }
        return true;
    }

    void StampSettings()
    {
        SetKey("GENGOU", Sjis("令和"));
        if (!plan_.NewVersion.empty())
            SetKey("TITLE", ReplaceAll(settings_.Get("SYSTEM", "TITLE", ""), "8.0S", plan_.NewVersion));
        static const char* const keys[] = {"種別電気", "種別水道", "種別設備", "種別建築"};
        const int category = atoi(plan_.SystemCategory.c_str());
        if (category >= 1 && category <= 4)
            SetKey(Sjis(keys[category - 1]), "1");
    }

    // The masters always come from corvik1.ini's [DIR] MASTER: "1\", then "21\".
    void ConvertMasters()
    {
        if (atoi(plan_.MasterAdjustFlag.c_str()) != 1)
            return;
        std::string path, bytes;
        if (!FindFile(target_, "corvik1.ini", nullptr, &path) || !ReadWholeFile(path, bytes)) {
            s_.report.Warning("インストール先", "corvik1.ini がないため、マスタは変換されません");
            return;
        }
        const std::string masterDir = IniFile(bytes).Get("DIR", "MASTER", "");
        if (masterDir.empty()) {
            s_.report.Warning("インストール先", "corvik1.ini の [DIR] MASTER が空のため、マスタは変換されません");
            return;
        }
        if (!EndsWithSeparator(masterDir))
            s_.report.Warning("インストール先",
                              "corvik1.ini の [DIR] MASTER「" + Shown(masterDir) +
                                  "」が \\ で終わっていないため、マスタのフォルダは " + Shown(masterDir) + "1\\ と " +
                                  Shown(masterDir) + "21\\ になります");
        std::string base, root;
        if (!PlaceSystemPath(target_, masterDir, base) || !IsFolder(base)) {
            // The drive is there but not the folder: the update will find no master to convert.
            if (PlaceSystemPath(target_, masterDir.substr(0, 3), root) && IsFolder(root))
                s_.report.Warning("インストール先",
                                  "corvik1.ini の [DIR] MASTER のフォルダ " + Shown(masterDir) +
                                      " がありません。マスタは変換されません");
            else
                s_.report.Warning("インストール先",
                                  "マスタのフォルダ " + Shown(masterDir) + " をこの環境では確かめられません");
            return;
        }
        for (const char* sub : {"1", "21"}) {
            const std::string shownFolder = Shown(masterDir) + sub + "\\";
            std::vector<FolderItem> items;
            std::string folder;
            if (!FindNative(base, sub, nullptr, &folder) || !ListFolder(folder, items)) {
                lines_.push_back("  マスタ変換 " + shownFolder + ": フォルダがありません (変換なし)");
                continue;
            }
            int count = 0;
            for (const FolderItem& item : items) {
                if (!item.folder && IsMasterName(item.name)) {
                    lines_.push_back("  マスタ変換 " + shownFolder + item.name);
                    ++count;
                }
            }
            lines_.push_back("  マスタ変換 " + shownFolder + ": " + std::to_string(count) + " ファイル");
        }
    }

    // "zai???-3.mst", letters in any case, each '?' one character.
    static bool IsMasterName(const std::string& name)
    {
        const std::string key = NameKey(name);
        if (key.compare(0, 3, "ZAI") != 0)
            return false;
        size_t i = 3;
        for (int n = 0; n < 3; ++n) {
            if (i >= key.size())
                return false;
            i += CharacterLength(key, i);
        }
        return key.compare(i, std::string::npos, "-3.MST") == 0;
    }

    CheckState& s_;
    const UpdatePlan& plan_;
    std::string target_;
    std::vector<std::string>& lines_;
    std::string settingsName_;
    IniFile settings_{std::string()};
    int kind_ = kNoSystemKind;
    std::string kindText_;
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
