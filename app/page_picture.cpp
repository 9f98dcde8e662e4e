#include "app/page_picture.h"

#include "app/plan.h"
#include "bitmap/bitmap.h"
#include "res/resource.h"

void PaintPagePicture(CDialog& page, const std::string& pictureFile)
{
    CPaintDC pageDC(&page);
    CWnd frame = page.GetDlgItem(IDC_PAGE_PICTURE);
    CClientDC dc(&frame);
    frame.InvalidateRect(nullptr, TRUE);
    frame.UpdateWindow();
    RECT rect;
    frame.GetClientRect(&rect);
    DrawBitmapFile(dc, rect, SourceDir + pictureFile, SRCCOPY);
}
