#include "app/page_picture.h"

#include <map>

#include "app/plan.h"
#include "bitmap/bitmap.h"
#include "res/resource.h"

namespace {

// Every picture read so far, by its full path; kept until the program ends.
std::map<std::string, LoadedBitmap>& Pictures()
{
    static std::map<std::string, LoadedBitmap> pictures;
    return pictures;
}

const LoadedBitmap& PictureOf(const std::string& name)
{
    const std::string path = SourceDir + name;
    auto found = Pictures().find(path);
    if (found == Pictures().end()) {
        found = Pictures().emplace(path, LoadedBitmap()).first;
        found->second.Load(path);
    }
    return found->second;
}

}   // namespace

void LoadMediumPictures(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        PictureOf(name);
}

bool DrawMediumPicture(HDC dc, const RECT& rect, const std::string& name)
{
    return PictureOf(name).Draw(dc, rect, SRCCOPY);
}

void PaintPagePicture(CDialog& page, const std::string& pictureFile)
{
    CPaintDC pageDC(&page);
    CWnd frame = page.GetDlgItem(IDC_PAGE_PICTURE);
    CClientDC dc(&frame);
    frame.InvalidateRect(nullptr, TRUE);
    frame.UpdateWindow();
    RECT rect;
    frame.GetClientRect(&rect);
    DrawMediumPicture(dc, rect, pictureFile);
}
