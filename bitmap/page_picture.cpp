/*
 * Keeps every picture asked for in a static list by full path, read from its file on the first
 * request and never dropped, so later paints draw from memory. LoadMediumPictures and
 * DrawMediumPicture both go through PictureOf; PaintPagePicture repaints the frame control, then
 * draws on it.
 */
#include "bitmap/page_picture.h"

#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "res/resource.h"

namespace {

// Every picture read so far with its full path (the four of the plan), kept until the program ends.
std::vector<std::pair<std::string, LoadedBitmap>>& Pictures()
{
    static std::vector<std::pair<std::string, LoadedBitmap>> pictures;
    return pictures;
}

// Paths match only when the strings are equal. The entry is added before Load is called and kept
// whatever Load does, so each path is read at most once.
const LoadedBitmap& PictureOf(const std::string& path)
{
    for (const auto& [known, picture] : Pictures())
        if (known == path)
            return picture;
    Pictures().emplace_back(path, LoadedBitmap());
    Pictures().back().second.Load(path);
    return Pictures().back().second;
}

}   // namespace

void LoadMediumPictures(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        PictureOf(path);
}

bool DrawMediumPicture(HDC dc, const RECT& rect, const std::string& path)
{
    return PictureOf(path).Draw(dc, rect, SRCCOPY);
}

void PaintPagePicture(CDialog& page, const std::string& path)
{
    CPaintDC pageDC(&page);
    CWnd frame = page.GetDlgItem(IDC_PAGE_PICTURE);
    CClientDC dc(&frame);
    // Erasing and painting the frame now, before drawing, keeps that repaint from wiping the
    // picture afterwards.
    frame.InvalidateRect(nullptr, TRUE);
    frame.UpdateWindow();
    RECT rect;
    frame.GetClientRect(&rect);
    DrawMediumPicture(dc, rect, path);
}
