// The plan's own faults: its encoding, its 42 header lines and its entry lines.
#include <cstdlib>
#include <set>

#include "tools/check/checks.h"
#include "framework/sjis_text.h"

namespace check {

namespace {
std::string Quoted(const std::string& sjis) { return "「" + Shown(sjis) + "」"; }

// Two upper-case hex digits after 0x: byte 0x8A becomes "0x8A" through digits[8] and digits[10].
std::string Hex(unsigned char c)
{
    const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[c >> 4] + digits[c & 15];
}

// True when the text, trimmed of outer spaces, is one or more decimal digits: " 12 " passes, while
// an empty text, "-1" or "1 2" fails.
bool AllDigits(std::string s)
{
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    if (a == std::string::npos)
        return false;
    s = s.substr(a, b - a + 1);
    return s.find_first_not_of("0123456789") == std::string::npos;
}

// Valid UTF-8 that holds at least one multi-byte character.
bool LooksLikeUtf8(const std::string& bytes)
{
    bool multi = false;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // Sequence length from the lead byte's high bits; a byte such as 0x82, whose top bits are
        // 10, is a stray continuation byte and gives 0.
        size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // A two-byte lead below 0xC2 would be an overlong encoding, and a sequence running past
        // the end is cut off; either means not UTF-8.
        if (n == 0 || (n == 2 && c < 0xC2) || i + n > bytes.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        multi = multi || n > 1;
        i += n;
    }
    // Plain ASCII gives false, since it reads the same in Shift-JIS.
    return multi;
}

}   // namespace

void CheckPlanText(CheckState& s)
{
    const std::string& bytes = s.planBytes;
    // Each UTF-8 case returns early, so per-line byte findings are not added for a file that is
    // wholly in another encoding.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        s.report.Error("info.txt",
                       "UTF-8 (BOM 付き) で保存されています。Shift-JIS (コードページ 932) で保存し直してください");
        return;
    }
    if (LooksLikeUtf8(bytes)) {
        s.report.Error("info.txt", "UTF-8 で保存されています。Shift-JIS (コードページ 932) で保存し直してください");
        return;
    }
    const auto& lines = s.reading.RawLines;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t bad = FirstInvalidSjis(lines[i]);
        if (bad != std::string::npos)
            s.report.Error(Report::Line(static_cast<int>(i) + 1),
                           std::to_string(bad + 1) + " バイト目 (" + Hex(static_cast<unsigned char>(lines[i][bad])) +
                               ") が Shift-JIS の文字になっていません");
    }
}

namespace {

// Lines missing from the header, or an entry line among them: a header line is missing above it,
// and the lines below are read one line too early.
void CheckHeaderLines(CheckState& s)
{
    const PlanReading& r = s.reading;
    // A short file is reported but still scanned, over only the lines it has.
    if (r.LinesInFile < kPlanHeaderLines)
        s.report.Error("info.txt",
                       "行が " + std::to_string(r.LinesInFile) +
                           " 行しかありません。1～42 行目は決まった見出し行で、書庫の行は 43 行目からです");
    const int headerEnd = std::min<int>(kPlanHeaderLines, r.LinesInFile);
    for (int i = 0; i < headerEnd; ++i) {
        std::string f[4];
        // A line that splits into four fields with numeric first and second fields looks like an
        // entry line; only the first such line is reported, and the loop stops there.
        if (SplitEntryLine(r.RawLines[i], f) && AllDigits(f[0]) && AllDigits(f[1])) {
            s.report.Warning(
                Report::Line(i + 1),
                "書庫の行" + Quoted(r.RawLines[i]) +
                    "のようですが見出し行 (1～42 行目) "
                    "の中にあります。見出し行が足りないと書庫の行がキーワードなどとして読まれ、インストールされません");
            break;
        }
    }
}

// Lines 18 to 20: the master conversion, the settings file and the category.
void CheckSettingsLines(CheckState& s)
{
    const UpdatePlan& plan = s.reading.Plan;
    const std::string& settings = plan.SettingsFileName;
    // Empty is an error; so is a name that upper-cases to NULL but differs from
    // kSearchSettingsName, such as a lower-case null.
    if (settings.empty())
        s.report.Error(Report::Line(kPlanSettingsLine),
                       "設定ファイル名が空です。ファイル名 (corvik1.ini など) か NULL を書いてください");
    else if (settings != kSearchSettingsName && UpperAscii(settings) == "NULL")
        s.report.Error(Report::Line(kPlanSettingsLine),
                       Quoted(settings) +
                           "は NULL と見なされず、その名前の設定ファイルが探されます。大文字で NULL と書いてください");

    // Warns only when masters are converted and the name is neither kSearchSettingsName, empty,
    // nor corvik1.ini in any letter case; the empty name already got an error above.
    if (ConvertsMasters(plan) && settings != kSearchSettingsName && UpperAscii(settings) != "CORVIK1.INI" &&
        !settings.empty())
        s.report.Warning(Report::Line(kPlanMasterFlagLine),
                         "マスタ変換 (1) ですが、19 行目の設定ファイルは" + Quoted(settings) +
                             "です。マスタは 19 行目にかかわらず corvik1.ini の [DIR] MASTER のフォルダから探されます");

    const std::string& category = plan.SystemCategory;
    const int cat = atoi(category.c_str());
    // An empty category is allowed; otherwise atoi and AllDigits must both agree: "2a" reads as 2
    // but is not all digits, "5" is out of range, and " 3 " passes.
    if (!category.empty() && (cat < 0 || cat > 4 || !AllDigits(category)))
        s.report.Warning(Report::Line(kPlanCategoryLine),
                         Quoted(category) + "はどの種別キーにも当たりません (1 電気、2 水道、3 設備、4 建築)");
}

// Tabs of lines 26 and 27: each tab and the byte after it become a line break.
void CheckTabs(CheckState& s, int line)
{
    const std::string& text = s.reading.RawLines[line - 1];
    int tabs = 0;
    // The walk goes by character, so a tab is found only at a character start; it stops after 100
    // tabs, which bounds the findings for one line.
    for (size_t i = 0; i < text.size() && tabs < 100;) {
        const size_t n = CharLength(text, i);
        if (text[i] != '\t') {
            i += n;
            continue;
        }
        ++tabs;
        // A space or tab after the tab is lost harmlessly; anything else is reported, as an error
        // when it is a double-byte character whose first byte alone is replaced.
        if (i + 1 < text.size() && text[i + 1] != ' ' && text[i + 1] != '\t') {
            const size_t m = CharLength(text, i + 1);
            const std::string lost = text.substr(i + 1, m);
            if (m == 2)
                s.report.Error(
                    Report::Line(line),
                    "タブの直後の全角文字" + Quoted(lost) +
                        "は 1 バイト目が改行に置き換わり、文字化けします。タブの後に半角空白を入れてください");
            else
                s.report.Warning(Report::Line(line),
                                 "タブの直後の文字" + Quoted(lost) +
                                     "は改行に置き換わって消えます。タブの後に半角空白を入れてください");
        }
        // Skips the tab and the single byte after it, which are consumed together; after a
        // double-byte character the walk resumes at its second byte.
        i += 1 + (i + 1 < text.size() ? 1 : 0);
    }
}

// Keywords (an empty one matches every title) and pictures (the lines themselves; the files are
// checked with the disk).
void CheckKeywordsAndPictures(CheckState& s)
{
    const UpdatePlan& plan = s.reading.Plan;
    // The empty-keyword warnings are given only when KindByMaker yields false for the settings
    // file name.
    if (!KindByMaker(plan.SettingsFileName)) {
        for (int k = 0; k < 15; ++k) {
            if (plan.TitleKeywords[k].empty())
                s.report.Warning(Report::Line(kPlanKeywordLine + k),
                                 "キーワードが空です。空のキーワードはどのタイトルにも一致します。使わない行には「未使"
                                 "用」などタイトルに現れない文字を書いてください");
        }
    }
    static const char* const what[] = {"背景", "注意事項ページ", "インストール先ページ", "確認ページ"};
    const std::string* pictures[] = {&plan.ViewPicture, &plan.NoticePicture, &plan.TargetPicture, &plan.ConfirmPicture};
    for (int i = 0; i < 4; ++i)
        if (pictures[i]->empty())
            s.report.Warning(Report::Line(kPlanPictureLine + i),
                             std::string(what[i]) + "の絵が空です。絵は表示されません");
}

}   // namespace

void CheckPlanHeader(CheckState& s)
{
    CheckHeaderLines(s);
    if (s.reading.Plan.UninstallNames[0].empty())
        s.report.Warning(Report::Line(1),
                         "アンインストール登録名が空です。ウィンドウのタイトルがなく、インストール先は 16 "
                         "行目からしか提案されません");
    CheckSettingsLines(s);
    // Bounded by LinesInFile, so a short file never makes CheckTabs index past RawLines.
    for (int line = kPlanNoticeLine; line <= kPlanGuideLine && line <= s.reading.LinesInFile; ++line)
        CheckTabs(s, line);
    CheckKeywordsAndPictures(s);
}

void CheckEntries(CheckState& s)
{
    const PlanReading& r = s.reading;
    // A plan rejected at one line has no usable entries, so that line is the only finding.
    if (r.Status == PlanStatus::BadLine) {
        std::string fields[4];
        // For a disk-number fault the disk field is quoted when the line still splits; otherwise
        // the whole raw line is quoted.
        if (r.Fault == PlanLineFault::DiskNumber && SplitEntryLine(r.RawLines[r.BadLine - 1], fields))
            s.report.Error(Report::Line(r.BadLine),
                           "ディスク番号" + Quoted(fields[0]) +
                               "は 1 以上の数ではありません。プログラムはこの計画を起動時に拒否します");
        else
            s.report.Error(Report::Line(r.BadLine),
                           Quoted(r.RawLines[r.BadLine - 1]) +
                               "は書庫の行になっていません (ディスク,種類,名前,展開先 の 4 "
                               "項目)。プログラムはこの計画を起動時に拒否します");
        return;
    }
    const auto& entries = r.Plan.Entries;
    // Needs a complete header, since with fewer lines the header error already covers the missing
    // entries.
    if (entries.empty() && r.LinesInFile >= kPlanHeaderLines)
        s.report.Warning("info.txt", "書庫の行がありません。更新では何もインストールされません");

    // latest holds the highest disk seen so far: for disks 1, 2, 1 the third entry errs with
    // latest = 2; the set keeps the distinct disks sorted for the gap check.
    int latest = 1;
    std::set<int> disks;
    for (const PlanEntry& e : entries) {
        const std::string where = Report::Line(e.Line);
        disks.insert(e.Disk);
        if (e.Disk == 1 && latest > 1)
            s.report.Error(where,
                           "ディスク 1 の項目がディスク " + std::to_string(latest) +
                               " の項目の後にあります。ディスク 1 "
                               "は求められず、ドライブに入っているディスクから読まれます。ディスク 1 "
                               "の項目を先にまとめてください");
        latest = std::max(latest, e.Disk);

        if (e.IsArchive()) {
            const std::string upper = UpperAscii(e.Name);
            if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".LZH") == 0)
                s.report.Error(where,
                               "書庫名 " + Shown(e.Name) +
                                   " に拡張子 .lzh を付けないでください (プログラムが .lzh を付けるので " +
                                   Shown(e.Name) + ".lzh を探し続けます)");
        } else if (!EndsWithSeparator(e.Destination)) {
            // A single file needs a destination ending in a separator, judged by character so a
            // second byte equal to a backslash does not count.
            s.report.Error(where,
                           "単独ファイルの展開先" + Quoted(e.Destination) + "が \\ で終わっていません。ファイルは " +
                               Shown(e.Destination + FileNameOf(e.Name)) + " としてシステムのフォルダに置かれます。" +
                               Quoted(e.Destination + "\\") + "と書いてください");
        }
    }
    int expected = 1;
    // Walks the sorted disks: {1, 3} warns once for disk 2, and {2, 3} warns for disk 1 because
    // expected starts at 1.
    for (int d : disks) {
        for (; expected < d; ++expected)
            s.report.Warning("info.txt",
                             "ディスク " + std::to_string(expected) +
                                 " の項目がありません (ディスク番号が飛んでいます)");
        expected = d + 1;
    }
}

}   // namespace check
