// The window parts of the view: creation, the background picture and the wizard's commands.
// The plan reader is in plan.cpp, the update run in update/.
#include "app/tovrin_view.h"

#include "app/confirm_dlg.h"
#include "app/notice_dlg.h"
#include "app/plan.h"
#include "target/target_folder_dlg.h"
#include "bitmap/bitmap.h"
#include "res/resource.h"

IMPLEMENT_DYNCREATE(CTovrinView)

BEGIN_MESSAGE_MAP(CTovrinView, CView)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_COMMAND(ID_WIZARD_NOTICE, OnWizardNotice)
    ON_COMMAND(ID_WIZARD_TARGET, OnWizardTarget)
    ON_COMMAND(ID_WIZARD_CONFIRM, OnWizardConfirm)
END_MESSAGE_MAP()

int CTovrinView::OnCreate(LPCREATESTRUCTA lpcs)
{
    ReadPlan();   // its outcome is looked at when the notice page is due
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    PostMessage(WM_COMMAND, ID_WIZARD_NOTICE);
    return 0;
}

void CTovrinView::OnPaint()
{
    CPaintDC dc(this);
    RECT rect;
    GetClientRect(&rect);
    DrawBitmapFile(dc, rect, SourceDir + ViewPicture, SRCCOPY);
}

bool CTovrinView::ReportUnreadPlan()
{
    if (PlanReadStatus == PlanStatus::Read)
        return false;
    std::string path = SourceDir + "info.txt";
    std::string text;
    if (PlanReadStatus == PlanStatus::Missing)
        text = "更新情報ファイル " + path + " が見つかりません。";
    else
        text = "更新情報ファイル " + path + " の " + std::to_string(PlanBadLine) +
               " 行目が正しくありません。";
    text += "\n更新を中止します。";
    MessageBox(text.c_str(), "エラー", MB_OK);
    return true;
}

void CTovrinView::OnWizardNotice()
{
    if (ReportUnreadPlan()) {
        GetParentFrame()->PostMessage(WM_CLOSE);
        return;
    }
    CNoticeDlg page;
    page.MasterAdjustFlag = MasterAdjustFlag;
    page.NoticeText = NoticeText;
    page.PictureFile = NoticePicture;
    if (page.DoModal() == IDOK)
        PostMessage(WM_COMMAND, ID_WIZARD_TARGET);
    else
        GetParentFrame()->PostMessage(WM_CLOSE);
}

void CTovrinView::OnWizardTarget()
{
    std::string folder = TargetFolder;
    int result = RunTargetPage(folder);
    if (result == IDOK) {
        TargetFolder = folder;
        PostMessage(WM_COMMAND, ID_WIZARD_CONFIRM);
    } else if (result == IDC_BACK) {
        PostMessage(WM_COMMAND, ID_WIZARD_NOTICE);
    } else if (result == IDCANCEL) {
        // Esc on a page without a cancel button: back to the notice page, as 戻る does, so that
        // the screen never stays without a page; the notice page's 取消 ends the program.
        PostMessage(WM_COMMAND, ID_WIZARD_NOTICE);
    } else {
        // A page that could not be made: nothing to go on with.
        GetParentFrame()->PostMessage(WM_CLOSE);
    }
}

int CTovrinView::RunTargetPage(std::string& folder)
{
    CTargetFolderDlg page;
    for (int i = 0; i < 15; ++i)
        page.UninstallNames[i] = UninstallNames[i];
    page.GuideText = GuideText;
    page.Folder = folder;
    page.PictureFile = TargetPicture;
    int result = static_cast<int>(page.DoModal());
    if (result == IDOK)
        folder = page.Folder;
    return result;
}

void CTovrinView::OnWizardConfirm()
{
    CConfirmDlg page;
    page.Folder = TargetFolder;
    page.PictureFile = ConfirmPicture;
    if (page.DoModal() == IDOK) {
        if (UpdateRun() == RunResult::Refused)
            PostMessage(WM_COMMAND, ID_WIZARD_TARGET);
        else
            GetParentFrame()->PostMessage(WM_CLOSE);
    } else {
        // 戻る, Esc, or a page that could not be made: back to the target folder page.
        PostMessage(WM_COMMAND, ID_WIZARD_TARGET);
    }
}
