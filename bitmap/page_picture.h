// The medium's pictures (plan lines 22-25), read from the medium once and painted from memory, and
// the paint handler shared by the wizard pages. Pictures are named by their full paths.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "framework/framework.h"

// Reads each file into memory, once for each path: the view does this at start-up, while disk 1 is
// surely in the drive. A picture that cannot be read is remembered as such.
void LoadMediumPictures(const std::vector<std::string>& paths);

// Draws the picture stretched over rect of dc from memory (read first, and kept, when start-up did
// not read it). False when the picture could not be read: nothing is drawn.
bool DrawMediumPicture(HDC dc, const RECT& rect, const std::string& path);

// Paints the picture stretched into the page's black frame (control 1007). The page's own paint
// context is opened and closed around it without drawing through it; the frame is repainted
// first, then the picture is drawn on a device context of the frame's own window. A picture that
// cannot be read leaves the frame empty.
void PaintPagePicture(CDialog& page, const std::string& path);
