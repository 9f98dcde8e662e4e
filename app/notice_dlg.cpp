#include "app/notice_dlg.h"

#include <cstdlib>

#include "bitmap/page_picture.h"

BEGIN_MESSAGE_MAP(CNoticeDlg, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CNoticeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (std::atoi(MasterAdjustFlag.c_str()) == 0)
        SetWindowText("アップデート");   // otherwise the template's マスタ調整機能付 stays
    SetDlgItemText(IDC_PAGE_TEXT, NoticeText);
    return TRUE;
}

void CNoticeDlg::OnPaint() { PaintPagePicture(*this, PictureFile); }
