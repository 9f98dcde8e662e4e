#include "target/target_folder_dlg.h"

#include <direct.h>

#include <cstdlib>

#include "bitmap/page_picture.h"
#include "target/folder_listing.h"
#include "target/installed_folder.h"

BEGIN_MESSAGE_MAP(CTargetFolderDlg, CDialog)
ON_LBN_SELCHANGE(IDC_DRIVE_LIST, OnSelchangeDriveList)
ON_LBN_SELCHANGE(IDC_FOLDER_LIST, OnSelchangeFolderList)
ON_LBN_DBLCLK(IDC_FOLDER_LIST, OnDblclkFolderList)
ON_BN_CLICKED(IDC_BACK, OnBack)
ON_WM_PAINT()
END_MESSAGE_MAP()

CTargetFolderDlg::~CTargetFolderDlg() = default;

void CTargetFolderDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FOLDER_LIST, FolderList);
    DDX_Control(pDX, IDC_DRIVE_LIST, DriveList);
}

BOOL CTargetFolderDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SavedDrive = _getdrive();
    _chdir("\\");
    char mask[256] = "*.*";
    ::DlgDirListA(m_hWnd, mask, IDC_DRIVE_LIST, 0, DDL_DRIVES | DDL_EXCLUSIVE);
    SetDlgItemText(IDC_FOLDER, Folder);
    SetDlgItemText(IDC_PAGE_TEXT, GuideText);
    LookUpInstalledFolder();
    return TRUE;   // the focus goes to 次へ, the first control of the tab order
}

void CTargetFolderDlg::LookUpInstalledFolder()
{
    std::string folder;
    if (FindInstalledFolder(UninstallNames, 15, folder))
        SetDlgItemText(IDC_FOLDER, folder);
}

void CTargetFolderDlg::OnSelchangeDriveList()
{
    int index = DriveList.GetCurSel();
    if (index == LB_ERR)
        return;
    std::string entry;
    if (DriveList.GetText(index, entry) == LB_ERR || entry.size() < 3)
        return;
    // "[-c-]": the letter is the third character; choosing the root also makes the drive current.
    std::string root = std::string(1, entry[2]) + ":\\";
    _chdir(root.c_str());
    SetDlgItemText(IDC_FOLDER, root);
    FillFolderList(entry, "\\*.*");
}

void CTargetFolderDlg::OnSelchangeFolderList() { OnDblclkFolderList(); }

void CTargetFolderDlg::OnDblclkFolderList()
{
    int driveIndex = DriveList.GetCurSel();
    int folderIndex = FolderList.GetCurSel();
    if (driveIndex == LB_ERR || folderIndex == LB_ERR)
        return;
    std::string drive, entry;
    if (DriveList.GetText(driveIndex, drive) == LB_ERR || drive.size() < 3 ||
        FolderList.GetText(folderIndex, entry) == LB_ERR)
        return;
    // "[name]" as the list was filled: the brackets are single-byte characters at both ends.
    std::string name = entry;
    if (entry.size() >= 2 && entry[0] == '[')
        name = entry.substr(1, entry.size() - 2);
    // Relative to that drive's current directory: "c:name", "c:..".
    std::string path = std::string(1, drive[2]) + ":" + name;
    _chdir(path.c_str());
    // The current directory whole, however long.
    if (char* cwd = _getcwd(nullptr, 0)) {
        SetDlgItemText(IDC_FOLDER, cwd);
        free(cwd);
    }
    FillFolderList(drive, ".\\*.*");
}

void CTargetFolderDlg::FillFolderList(const std::string& driveEntry, const std::string& mask)
{
    FolderList.ResetContent();
    if (driveEntry.size() < 3)
        return;
    std::string pattern = std::string(1, driveEntry[2]) + ":" + mask;
    CWinApp* app = AfxGetApp();
    app->BeginWaitCursor();
    for (const std::string& name : ListSubfolders(pattern))
        FolderList.AddString("[" + name + "]");
    app->EndWaitCursor();
}

void CTargetFolderDlg::RestoreDrives()
{
    _chdrive(SavedDrive);
    // Started from a drive root, SourceDir is the bare drive ("A:") and every file of the medium
    // is opened relative to that drive's current directory. A walk through the medium's folders
    // must not leave it there, or the pictures and archives would be looked for in a subfolder.
    if (SourceDir.size() == 2 && SourceDir[1] == ':') {
        _chdir((SourceDir + "\\").c_str());   // also makes that drive current
        _chdrive(SavedDrive);
    }
}

void CTargetFolderDlg::OnOK()
{
    Folder = GetDlgItemText(IDC_FOLDER);
    RestoreDrives();
    CDialog::OnOK();
}

void CTargetFolderDlg::OnBack()
{
    RestoreDrives();
    EndDialog(IDC_BACK);
}

void CTargetFolderDlg::OnCancel()
{
    RestoreDrives();
    CDialog::OnCancel();
}

void CTargetFolderDlg::OnPaint() { PaintPagePicture(*this, PictureFile); }
