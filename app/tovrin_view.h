// The view: holds the update plan for the whole life of the program and runs the wizard.
#pragma once
#include <string>
#include <vector>

#include "framework/framework.h"

class CTovrinView : public CView {
    DECLARE_DYNCREATE(CTovrinView)

public:
    CTovrinView();

    // ---- the update plan (info.txt) ----
    std::string TargetFolder;          // line 16; later the folder the user confirmed
    std::string SettingsFileName;      // line 19, or "NULL"
    std::string UninstallNames[15];    // lines 1-15
    std::string VersionFileCode;       // line 17
    std::string MasterAdjustFlag;      // line 18
    std::string SystemCategory;        // line 20
    std::string ViewPicture;           // line 22
    std::string NoticePicture;         // line 23
    std::string TargetPicture;         // line 24
    std::string ConfirmPicture;        // line 25
    std::string NoticeText;            // line 26, tabs turned into line breaks
    std::string GuideText;             // line 27, tabs turned into line breaks
    std::vector<std::string> ArchiveNames;  // archive lines, field 3, upper-cased
    std::vector<std::string> DestFolders;   // archive lines, field 4
    std::string NewVersion;            // line 21
    std::vector<int> DiskNumbers;      // archive lines, field 1
    std::vector<int> Kinds;            // archive lines, field 2 (1 = LHA archive)
    int EntryCount = 0;
    std::string TitleKeywords[15];     // lines 28-42
    int SystemKind = -1;

    // How the last ReadPlan went.
    bool PlanFound = false;            // info.txt could be opened
    int PlanBadLine = 0;               // number of the first malformed archive line, 0 when none

    // Reads SourceDir + "info.txt" into the members above. Returns 1 when the plan was read and
    // every archive line is well formed; 0 when the file is missing (PlanFound false) or an archive
    // line is malformed (PlanBadLine set, no entries kept: a half-read plan never installs).
    int ReadPlan();

    // ---- target validation and identification ----
    int ProbeSettingsFile(std::string& folder, const std::string& settingsName);
    int CheckTargetFolder(std::string& folder, const std::string& settingsName);
    int IdentifySystemKind(const std::string& folder, const std::string& settingsName);

    // ---- installed files check ----
    int CheckInstalledFiles(std::string& folder, const std::string& settingsName);

    // ---- the update run ----
    // 1: the wizard is over (success, cancel at a disk prompt, a failure while installing);
    // 0: the target was refused and the wizard goes back to the target folder page.
    int UpdateRun();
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
    // ID_WIZARD_CONFIRM, 戻る posts ID_WIZARD_NOTICE, Esc (or a page that failed) closes the frame.
    void OnWizardTarget();
    // ID_WIZARD_CONFIRM: the confirmation page. 更新 runs UpdateRun: 1 closes the frame, any other
    // result posts ID_WIZARD_TARGET; 戻る and Esc (or a page that failed) post ID_WIZARD_TARGET.
    void OnWizardConfirm();

    // Shows the target folder page with the plan and folder; the page's result (IDOK, IDC_BACK,
    // IDCANCEL, -1). On IDOK folder holds the page's folder.
    int RunTargetPage(std::string& folder);
    // When the last ReadPlan failed: tells the user (caption エラー) and returns true.
    bool ReportUnreadPlan();

    DECLARE_MESSAGE_MAP()
};
