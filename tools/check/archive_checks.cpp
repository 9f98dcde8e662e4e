// Every archive the update can extract, read as the archive library reads it for `e`: members
// without their folders, each decoded and its CRC checked, names the library accepts.
#include <set>

#include "lha/archive.h"
#include "lha/names.h"
#include "tools/check/checks.h"
#include "framework/sjis_text.h"

namespace check {

namespace {
// Each lha::Error maps to the message the report shows; a value outside the listed cases gets the
// generic text at the end.
const char* ErrorText(lha::Error e)
{
    switch (e) {
    case lha::Error::None:
        return "問題なし";
    case lha::Error::Io:
        return "読み込めません";
    case lha::Error::NotArchive:
        return "LHA 書庫ではありません";
    case lha::Error::Truncated:
        return "途中で切れています";
    case lha::Error::HeaderChecksum:
        return "ヘッダのチェックサムが合いません";
    case lha::Error::HeaderCrc:
        return "ヘッダの CRC が合いません";
    case lha::Error::BadHeader:
        return "ヘッダが壊れています";
    case lha::Error::UnsupportedMethod:
        return "圧縮法に対応していません";
    case lha::Error::BadData:
        return "圧縮データが壊れています";
    case lha::Error::DataCrc:
        return "CRC が合いません (データが壊れています)";
    case lha::Error::Write:
        return "書き込めません";
    }
    return "不明なエラー";
}

// NameProblem::None and any unlisted value both give an empty string, so callers only use this
// after ruling out None.
const char* NameProblemText(lha::NameProblem p)
{
    switch (p) {
    case lha::NameProblem::None:
        return "";
    case lha::NameProblem::Empty:
        return "名前が空です";
    case lha::NameProblem::ParentReference:
        return "\"..\" を含みます";
    case lha::NameProblem::DeviceName:
        return "デバイス名 (CON, NUL など) です";
    case lha::NameProblem::BadCharacter:
        return "ファイル名に使えない文字を含みます";
    case lha::NameProblem::TrailingDotOrSpace:
        return "末尾が . か空白です";
    }
    return "";
}

bool HasQuestionMark(const std::string& sjis)
{
    // The loop steps by whole Shift-JIS characters through CharLength, so only bytes that begin a
    // character are compared with '?'.
    for (size_t i = 0; i < sjis.size(); i += CharLength(sjis, i))
        if (sjis[i] == '?')
            return true;
    return false;
}

// Reads every entry of the in-memory archive and reports each fault against `where`, with the
// member names prefixed by `shownName`. The returned members are what DryRun later writes for this
// archive.
ArchiveContents CheckOne(Report& report, const std::string& where, const std::string& shownName,
                         const std::string& bytes)
{
    ArchiveContents contents;
    // Starts true and only errors clear it. Warnings about duplicate names, no members or level 3
    // leave it true.
    contents.sound = true;
    lha::MemorySource src(bytes.data(), bytes.size());
    lha::Archive archive(src);
    lha::Entry e;
    std::set<std::string> names;
    std::set<int> levels;
    const std::string prefix = shownName + ": ";
    // next() returns false both at the end and on a read failure, so archive.error() after the
    // loop tells the two apart.
    while (archive.next(e)) {
        // Levels are recorded before folders and links are skipped, so a level-3 folder entry
        // still triggers the warning at the end.
        levels.insert(e.level);
        if (e.is_symlink() || e.is_directory())
            continue;   // links are never made; `e` makes no folders
        const std::string member = Shown(e.stored_name);
        const std::string name = lha::member_file_name(e.path);
        // A bad name is reported but the member is still decoded, so its data faults show up too.
        if (HasQuestionMark(name)) {
            report.Error(where,
                         prefix + "メンバ名 " + member +
                             " に ? があります。日本語の名前が壊れています。jlha は日本語ロケールで実行してください "
                             "(LANG=ja_JP.UTF-8 lha a ...)");
            contents.sound = false;
        } else if (lha::NameProblem p = lha::check_component(name); p != lha::NameProblem::None) {
            report.Error(where, prefix + "メンバ名 " + member + " は展開できません: " + NameProblemText(p));
            contents.sound = false;
        }
        // With no known method there is nothing to decode. The member is also left out of the
        // duplicate check and the member list.
        if (e.method == lha::Method::Unknown) {
            report.Error(where, prefix + "メンバ " + member + " の圧縮法 " + e.method_id + " に対応していません");
            contents.sound = false;
            continue;
        }
        // The decoded bytes are discarded; extract() is used only for its decoding and CRC result.
        lha::NullSink sink;
        const lha::Error err = archive.extract(e, sink);
        if (err != lha::Error::None) {
            report.Error(where, prefix + "メンバ " + member + " を展開できません: " + ErrorText(err));
            contents.sound = false;
        }
        // UpperAscii folds ASCII letters only, so "a.txt" and "A.TXT" count as the same file. The
        // duplicate is still added to the members, and DryRun shows it as a replacement.
        if (!names.insert(UpperAscii(name)).second)
            report.Warning(where,
                           prefix + "ファイル名 " + Shown(name) +
                               " が 2 つ以上あります。フォルダなしで展開されるので、後のものだけが残ります");
        // Members with name or data errors are listed anyway; `sound` being false keeps DryRun
        // from using them.
        contents.members.push_back({name, e.original_size});
    }
    if (archive.error() != lha::Error::None) {
        report.Error(where, prefix + std::string("書庫を読めません: ") + ErrorText(archive.error()));
        contents.sound = false;
    } else if (contents.members.empty()) {
        report.Warning(where, prefix + "展開されるファイルがありません");
    }
    if (levels.count(3))
        report.Warning(where, prefix + "ヘッダレベル 3 の書庫です。古い書庫ソフトでは読めません");
    return contents;
}
}   // namespace

void CheckArchives(CheckState& s)
{
    const UpdatePlan& plan = s.reading.Plan;
    const std::vector<int> kinds = ReachableKinds(plan);
    for (const PlanEntry& e : plan.Entries) {
        if (!e.IsArchive())
            continue;
        const std::string folder = s.medium.FolderOf(e.Disk);
        if (folder.empty())
            continue;
        std::vector<std::string> names;
        // A start entry may use a different medium file for each reachable kind, so every one of
        // them is checked.
        if (IsStartEntry(e)) {
            for (int k : kinds)
                names.push_back(MediumFileOf(e, k));
        } else {
            names.push_back(PlanFileOf(e));
        }
        for (const std::string& name : names) {
            std::string path, bytes;
            // An already checked path is skipped, so an archive named by several entries or kinds
            // is reported once, under the first entry's line.
            if (!FindFile(folder, name, nullptr, &path) || s.archives.count(path))
                continue;
            if (!ReadWholeFile(path, bytes)) {
                s.report.Error(Report::Line(e.Line), Shown(name) + ": 読み込めません");
                continue;
            }
            // The results are keyed by full path because DryRunner::Install looks archives up by
            // the path FindFile returns.
            s.archives[path] = CheckOne(s.report, Report::Line(e.Line), Shown(name), bytes);
        }
    }
}

}   // namespace check
