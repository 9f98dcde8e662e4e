// The target folder page (dialog 130): the folder of the installed system, proposed from its
// uninstall registration, typed, or reached through the drive and folder lists.
#pragma once
#include <string>

#include "framework/framework.h"
#include "res/resource.h"

class CTargetFolderDlg : public CDialog {
public:
    enum { IDD = IDD_TARGET_FOLDER };
    explicit CTargetFolderDlg(CWnd* pParent = nullptr) : CDialog(IDD, pParent) {}
    ~CTargetFolderDlg() override;

    CListBox FolderList;              // 1003: subfolders, sorted by the list box
    CListBox DriveList;               // 1002: drives, "[-c-]"
    int SavedDrive = 0;               // current drive when the page opened (1 = A:), restored on close
    std::string Folder;               // in: the view's folder; out: edit 1005 when 次へ is pressed
    std::string GuideText;            // plan line 27, shown in edit 1006
    std::string PictureFile;          // the picture of plan line 24 (its full path), painted into frame 1007
    std::string SourceDir;            // the medium's folder (app/plan.h), read from again on every way out
    std::string UninstallNames[15];   // plan lines 1-15: registrations to look for

    // Puts the folder named by the first registration found into edit 1005; leaves it otherwise.
    void LookUpInstalledFolder();
    // Fills list 1003 with "[..]" and "[name]" for every subfolder of drive letter + ":" + mask
    // ("\*.*": the drive's root; ".\*.*": the drive's current directory). driveEntry: "[-c-]".
    void FillFolderList(const std::string& driveEntry, const std::string& mask);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // 次へ and Enter: Folder = edit 1005, the saved drive made current again, IDOK.
    void OnOK() override;
    // Esc: the saved drive made current again, IDCANCEL.
    void OnCancel() override;
    // 戻る: the saved drive made current again, IDC_BACK.
    void OnBack();
    void OnSelchangeDriveList();
    void OnSelchangeFolderList();
    void OnDblclkFolderList();
    void OnPaint();
    // Every way out: the drive that was current at opening is current again, and a medium in a
    // drive root is read from that root again.
    void RestoreDrives();

    DECLARE_MESSAGE_MAP()
};
