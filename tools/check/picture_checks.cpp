// The pictures of plan lines 22-25, on disk 1.
#include "tools/check/checks.h"
#include "tools/check/sjis_text.h"

namespace check {

void CheckPictures(CheckState& s)
{
    const UpdatePlan& plan = s.reading.Plan;
    const std::string* pictures[] = {&plan.ViewPicture, &plan.NoticePicture, &plan.TargetPicture, &plan.ConfirmPicture};
    for (int i = 0; i < 4; ++i) {
        const std::string& name = *pictures[i];
        if (name.empty())
            continue;
        if (!FindFile(s.medium.FolderOf(1), name))
            s.report.Error(Report::Line(22 + i), "絵 " + Shown(name) + " がディスク 1 にありません");
    }
}

}  // namespace check
