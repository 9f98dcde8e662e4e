// The pictures of plan lines 22-25, on disk 1: there, loadable by the program's own BMP rules, and
// of a size that fits where they are drawn.
#include <algorithm>

#include "bitmap/bmp_rules.h"
#include "tools/check/checks.h"
#include "framework/sjis_text.h"

namespace check {

namespace {
// The frames of the pages are about 45×40 pixels; a picture many times larger only fills disk 1.
constexpr int kFrameWidth = 45;
constexpr int kFrameHeight = 40;
constexpr int kLargeFactor = 4;

// Maps each header verdict to the text shown after the picture's name; Ok maps to an empty string
// because CheckPictures calls this only for failing verdicts.
const char* VerdictText(BmpVerdict v)
{
    switch (v) {
    case BmpVerdict::Ok:
        return "";
    case BmpVerdict::TooShort:
        return "ヘッダが途中で切れています";
    case BmpVerdict::NotBmp:
        return "BMP ファイルではありません (先頭が BM ではありません)";
    case BmpVerdict::UnsupportedHeader:
        return "この形式の情報ヘッダ (OS/2 形式など) は読めません。Windows 形式 (BMP3) で保存してください";
    case BmpVerdict::BadSize:
        return "幅、高さか画像の大きさが正しくありません";
    case BmpVerdict::BadBitCount:
        return "1 画素のビット数が正しくありません";
    case BmpVerdict::UnsupportedCompression:
        return "この圧縮形式は読めません";
    case BmpVerdict::ColourTableOutOfRange:
        return "カラーテーブルが正しくありません";
    case BmpVerdict::DataBeyondFile:
        return "画像データがファイルの終わりを越えています (ファイルが切れています)";
    case BmpVerdict::TooLarge:
        return "大きすぎます";
    }
    // Reached only for a value outside the enumerators listed above, which gets a generic
    // unreadable text.
    return "読めません";
}
}   // namespace

void CheckPictures(CheckState& s)
{
    const UpdatePlan& plan = s.reading.Plan;
    // Same order as the plan's picture lines, so index i reports against line kPlanPictureLine + i
    // and index 0 is the background.
    const std::string* pictures[] = {&plan.ViewPicture, &plan.NoticePicture, &plan.TargetPicture, &plan.ConfirmPicture};
    for (int i = 0; i < 4; ++i) {
        const std::string& name = *pictures[i];
        const std::string where = Report::Line(kPlanPictureLine + i);
        std::string path, bytes;
        // An empty name gets no finding here; CheckKeywordsAndPictures already warns about it.
        if (name.empty())
            continue;
        if (!FindFile(s.medium.FolderOf(1), name, nullptr, &path)) {
            s.report.Error(where, "絵 " + Shown(name) + " がディスク 1 にありません");
            continue;
        }
        if (!ReadWholeFile(path, bytes)) {
            s.report.Error(where, "絵 " + Shown(name) + " を読めません");
            continue;
        }
        BmpFacts facts;
        // The header check sees at most kBmpHeadBytes but is also given the whole file size, so it
        // can tell a truncated image (DataBeyondFile) from a bad header.
        const BmpVerdict v = CheckBmpHeader(reinterpret_cast<const uint8_t*>(bytes.data()),
                                            std::min(bytes.size(), kBmpHeadBytes), bytes.size(), &facts);
        if (v != BmpVerdict::Ok) {
            s.report.Error(where, "絵 " + Shown(name) + " は表示されません: " + VerdictText(v));
            continue;
        }
        // The background (i = 0) is exempt; the other three warn past 180 wide or 160 high, so a
        // 640×480 picture warns while 180×160 does not.
        if (i > 0 && (facts.width > kFrameWidth * kLargeFactor || facts.height > kFrameHeight * kLargeFactor))
            s.report.Warning(where,
                             "絵 " + Shown(name) + " は " + std::to_string(facts.width) + "×" +
                                 std::to_string(facts.height) + " 画素で、約 " + std::to_string(kFrameWidth) + "×" +
                                 std::to_string(kFrameHeight) +
                                 " 画素の枠に縮めて表示されます。枠の大きさで作ればディスク 1 の容量を節約できます");
    }
}

}   // namespace check
