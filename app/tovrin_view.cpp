// The window parts of the view: creation, the background picture and the wizard's commands, the
// target checks it offers and the update run it starts. ReadPlan is in plan.cpp (the reader itself
// in update/plan_file.cpp); the checks and the run are in update/.
#include "app/tovrin_view.h"

#include "app/confirm_dlg.h"
#include "app/exit_code.h"
#include "app/notice_dlg.h"
#include "app/plan.h"
#include "app/switches.h"
#include "bitmap/page_picture.h"
#include "res/resource.h"
#include "target/installed_folder.h"
#include "target/target_folder_dlg.h"
#include "update/rules.h"
#include "update/system_files.h"
#include "update/update_log.h"
#include "update/update_run.h"

ExitCode ProgramExitCode = ExitCode::NothingChanged;

IMPLEMENT_DYNCREATE(CTovrinView)

BEGIN_MESSAGE_MAP(CTovrinView, CView)
ON_WM_CREATE()
ON_WM_PAINT()
ON_COMMAND(ID_WIZARD_NOTICE, OnWizardNotice)
ON_COMMAND(ID_WIZARD_TARGET, OnWizardTarget)
ON_COMMAND(ID_WIZARD_CONFIRM, OnWizardConfirm)
ON_COMMAND(ID_UNATTENDED_RUN, OnUnattendedRun)
END_MESSAGE_MAP()

int CTovrinView::OnCreate(LPCREATESTRUCTA lpcs)
{
    ReadPlan();   // its outcome is looked at when the notice page is due
    // The pictures are read now, while disk 1 is in: later paints (during a disk swap too) draw
    // them from memory.
    LoadMediumPictures(
        {SourceDir + ViewPicture, SourceDir + NoticePicture, SourceDir + TargetPicture, SourceDir + ConfirmPicture});
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    PostMessage(WM_COMMAND, ProgramSwitches.Unattended() ? ID_UNATTENDED_RUN : ID_WIZARD_NOTICE);
    return 0;
}

void CTovrinView::OnPaint()
{
    CPaintDC dc(this);
    RECT rect;
    GetClientRect(&rect);
    DrawMediumPicture(dc, rect, SourceDir + ViewPicture);
}

namespace {

ExitCode ExitCodeOf(RunResult run)
{
    switch (run) {
    case RunResult::Completed:
        return ExitCode::Updated;
    case RunResult::EndedPartly:
        return ExitCode::PartlyUpdated;
    case RunResult::Refused:
    case RunResult::EndedUntouched:
        break;
    }
    return ExitCode::NothingChanged;
}

}   // namespace

bool CTovrinView::MayCloseNow()
{
    if (m_running)
        return false;
    if (m_openPage != nullptr) {
        // The page's own way out (the target page puts the medium's drive back on it).
        m_closeRequested = true;
        ::SendMessageA(m_openPage->m_hWnd, WM_COMMAND, IDCANCEL, 0);
        return false;
    }
    return true;
}

INT_PTR CTovrinView::ShowPage(CDialog& page)
{
    m_openPage = &page;
    INT_PTR result = page.DoModal();
    m_openPage = nullptr;
    return result;
}

bool CTovrinView::ClosedWhilePageOpen()
{
    if (!m_closeRequested)
        return false;
    CloseFrame();
    return true;
}

void CTovrinView::CloseFrame()
{
    if (CFrameWnd* frame = GetParentFrame())
        frame->PostMessage(WM_CLOSE);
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
        text = "更新情報ファイル " + path + " の " + std::to_string(PlanBadLine) + " 行目が正しくありません。";
    text += "\n更新を中止します。";
    ProgramExitCode = ExitCode::PlanUnreadable;
    if (ProgramSwitches.Unattended())
        LogRunEndedEarly("メッセージ エラー: " + text, "中止（何も変更していません）");
    else
        MessageBox(text.c_str(), "エラー", MB_OK);
    return true;
}

void LogRunEndedEarly(const std::string& event, const std::string& ending)
{
    UpdateLog log;
    log.BeginRun(std::string("Tovrin ") + TOVRIN_VERSION_TEXT + "  媒体 " + SourceDir + "  コマンドライン " +
                 ArgumentsOf(GetCommandLineA()));
    log.Event(event);
    log.Event("終了 " + ending);
}

void CTovrinView::OnUnattendedRun()
{
    if (ReportUnreadPlan()) {
        CloseFrame();
        return;
    }
    // /DIR=, or the folder the target page would propose.
    std::string folder = ProgramSwitches.Folder;
    if (folder.empty() && !FindInstalledFolder(UninstallNames, 15, folder)) {
        LogRunEndedEarly(
            "インストール先のフォルダが見つかりません（/DIR= の指定がなく、計画 1～15 行目の登録もありません）",
            "中止（フォルダがなく、何も変更していません）");
        ProgramExitCode = ExitCode::NothingChanged;
        CloseFrame();
        return;
    }
    TargetFolder = folder;
    m_running = true;
    const RunResult run = UpdateRun();
    m_running = false;
    // A refused folder has no page to go back to: the run ends there.
    ProgramExitCode = ExitCodeOf(run);
    CloseFrame();
}

void CTovrinView::OnWizardNotice()
{
    if (ReportUnreadPlan()) {
        CloseFrame();
        return;
    }
    CNoticeDlg page;
    page.MasterAdjustFlag = MasterAdjustFlag;
    page.NoticeText = NoticeText;
    page.PictureFile = SourceDir + NoticePicture;
    const INT_PTR result = ShowPage(page);
    if (ClosedWhilePageOpen())
        return;
    if (result == IDOK)
        PostMessage(WM_COMMAND, ID_WIZARD_TARGET);
    else
        CloseFrame();
}

void CTovrinView::OnWizardTarget()
{
    std::string folder = TargetFolder;
    int result = RunTargetPage(folder);
    if (ClosedWhilePageOpen())
        return;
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
        CloseFrame();
    }
}

int CTovrinView::RunTargetPage(std::string& folder)
{
    CTargetFolderDlg page;
    for (int i = 0; i < 15; ++i)
        page.UninstallNames[i] = UninstallNames[i];
    page.GuideText = GuideText;
    page.Folder = folder;
    page.PictureFile = SourceDir + TargetPicture;
    page.SourceDir = SourceDir;
    int result = static_cast<int>(ShowPage(page));
    if (result == IDOK)
        folder = page.Folder;
    return result;
}

void CTovrinView::OnWizardConfirm()
{
    CConfirmDlg page;
    page.Folder = TargetFolder;
    page.PictureFile = SourceDir + ConfirmPicture;
    const INT_PTR result = ShowPage(page);
    if (ClosedWhilePageOpen())
        return;
    if (result == IDOK) {
        m_running = true;
        const RunResult run = UpdateRun();
        m_running = false;
        ProgramExitCode = ExitCodeOf(run);
        if (run == RunResult::Refused)
            PostMessage(WM_COMMAND, ID_WIZARD_TARGET);
        else
            CloseFrame();
    } else {
        // 戻る, Esc, or a page that could not be made: back to the target folder page.
        PostMessage(WM_COMMAND, ID_WIZARD_TARGET);
    }
}

// ---- the target checks: the rulebook's, on the disk through Win32 ----

bool CTovrinView::ProbeSettingsFile(std::string& folder, const std::string& settingsName)
{
    return ::ProbeSettingsFile(folder, settingsName, WindowsFiles());
}

bool CTovrinView::CheckTargetFolder(std::string& folder, const std::string& settingsName)
{
    return ::CheckTargetFolder(folder, settingsName, WindowsFiles());
}

int CTovrinView::IdentifySystemKind(const std::string& folder, const std::string& settingsName)
{
    return ::IdentifySystemKind(folder, settingsName, TitleKeywords, WindowsFiles()).Kind;
}

bool CTovrinView::CheckInstalledFiles(std::string& folder, const std::string& settingsName)
{
    return CheckMarkerFiles(folder, settingsName, WindowsFiles()) == MarkerFault::None;
}

RunResult CTovrinView::UpdateRun()
{
    // With "NULL" every run looks for the settings file afresh: SettingsFileName holds the last find.
    SettingsNamePicked = SettingsNamePicked || SettingsFileName == kSearchSettingsName;
    const UpdateRequest request{*this,
                                SettingsNamePicked ? std::string(kSearchSettingsName) : SettingsFileName,
                                TargetFolder,
                                SourceDir,
                                m_hWnd,
                                ProgramSwitches.Unattended(),
                                ProgramSwitches.Mode == RunMode::VerySilent};
    const UpdateOutcome outcome = RunUpdate(request);
    SettingsFileName = outcome.SettingsName;
    SystemKind = outcome.Kind;
    return outcome.Result;
}
