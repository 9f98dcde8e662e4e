// The view: holds the update plan for the whole life of the program and runs the wizard.
#pragma once
#include <string>
#include <vector>

#include "update/plan_file.h"
#include "framework/framework.h"
#include "update/run_result.h"
#include "update/system_kind.h"

// A run that ends before the update starts (a refused switch, an unreadable plan or no folder
// without a user): its start, the event and the ending in the log.
void LogRunEndedEarly(const std::string& event, const std::string& ending);

class CTovrinView : public CView, public UpdatePlan {
    DECLARE_DYNCREATE(CTovrinView)

public:
    CTovrinView();

    // ---- the update plan (info.txt): the header lines and Entries are the UpdatePlan members ----
    int SystemKind = kNoSystemKind;

    // How the last ReadPlan went, and the number of the first malformed entry line (0 when none).
    PlanStatus PlanReadStatus = PlanStatus::Missing;
    int PlanBadLine = 0;

    // Reads SourceDir + "info.txt" into the plan members. A missing file leaves the header members
    // as they were and no entries; a malformed entry line keeps the header lines and no entries (a
    // half-read plan never installs).
    PlanStatus ReadPlan();

    // ---- target validation and identification ----
    // True when the settings file is in the folder (a backslash may be appended to the folder text).
    bool ProbeSettingsFile(std::string& folder, const std::string& settingsName);
    // ProbeSettingsFile, then the folder text as a bare drive letter (":\" appended).
    bool CheckTargetFolder(std::string& folder, const std::string& settingsName);
    // The installed system's kind (update/system_kind.h), kNoSystemKind when no keyword matches.
    int IdentifySystemKind(const std::string& folder, const std::string& settingsName);

    // ---- installed files check ----
    // True when the folder carries the marker files of a system this update applies to.
    bool CheckInstalledFiles(std::string& folder, const std::string& settingsName);

    // ---- the update run ----
    RunResult UpdateRun();
    // True once a run has picked the settings file name because the plan said "NULL": every
    // later run picks afresh instead of inheriting the last pick.
    bool SettingsNamePicked = false;

    // ---- the window and the wizard (app/tovrin_view.cpp) ----
protected:
    // WM_CREATE: reads the plan, joins the document, posts ID_WIZARD_NOTICE.
    int OnCreate(LPCREATESTRUCTA lpcs);
    // WM_PAINT: plan line 22 stretched over the whole client area.
    void OnPaint();
    // ID_WIZARD_NOTICE: a plan that could not be read is reported and ends the program;
    // otherwise the notice page. 開始 posts ID_WIZARD_TARGET, anything else closes the frame.
    void OnWizardNotice();
    // ID_WIZARD_TARGET: the target folder page. 次へ takes its folder and posts
    // ID_WIZARD_CONFIRM; 戻る and Esc post ID_WIZARD_NOTICE; a page that could not be made closes
    // the frame.
    void OnWizardTarget();
    // ID_WIZARD_CONFIRM: the confirmation page. 更新 runs UpdateRun: a refused folder posts
    // ID_WIZARD_TARGET, any other ending closes the frame; 戻る and Esc (or a page that failed) post
    // ID_WIZARD_TARGET.
    void OnWizardConfirm();
    // ID_UNATTENDED_RUN (/SILENT, /VERYSILENT): no pages; the folder of /DIR= or of the
    // registrations goes straight to UpdateRun, and the frame closes whatever the outcome. Every
    // message goes to the log.
    void OnUnattendedRun();

public:
    // A close request from outside: false while the update runs (ignored), and while a page is
    // open (the page ends, and the wizard then ends the program); true when the frame may close.
    bool MayCloseNow();
    bool IsRunning() const { return m_running; }

protected:
    // Runs a page; while it is open a close request ends it.
    INT_PTR ShowPage(CDialog& page);
    // After a page: true when a close request came while it was open (the frame is then closed).
    bool ClosedWhilePageOpen();
    // Asks the frame to close, if there still is one.
    void CloseFrame();

    // Shows the target folder page with the plan and folder; the page's result (IDOK, IDC_BACK,
    // IDCANCEL, -1). On IDOK folder holds the page's folder.
    int RunTargetPage(std::string& folder);
    // When the last ReadPlan failed: tells the user (caption エラー) and returns true.
    bool ReportUnreadPlan();

    CDialog* m_openPage = nullptr;
    bool m_running = false;
    bool m_closeRequested = false;

    DECLARE_MESSAGE_MAP()
};
