#include "app/confirm_dlg.h"

#include "bitmap/page_picture.h"

BEGIN_MESSAGE_MAP(CConfirmDlg, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CConfirmDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_PAGE_TEXT, Folder);
    return TRUE;
}

void CConfirmDlg::OnPaint() { PaintPagePicture(*this, PictureFile); }
