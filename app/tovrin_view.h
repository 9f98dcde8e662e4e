// The view: holds the update plan for the whole life of the program and runs the wizard.
#pragma once
#include <string>
#include <vector>

#include "framework/framework.h"

class CTovrinView : public CView {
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
};
