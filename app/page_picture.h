// The medium's pictures (plan lines 22-25), read from the medium once and painted from memory, and
// the paint handler shared by the wizard pages.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "framework/framework.h"

// Reads SourceDir + each name into memory, once for each name: the view does this at start-up, while
// disk 1 is surely in the drive. A picture that cannot be read is remembered as such.
void LoadMediumPictures(const std::vector<std::string>& names);

// Draws SourceDir + name stretched over rect of dc from memory (read first, and kept, when start-up
// did not read it). False when the picture could not be read: nothing is drawn.
bool DrawMediumPicture(HDC dc, const RECT& rect, const std::string& name);

// Paints SourceDir + pictureFile stretched into the page's black frame (control 1007). The page's
// own paint context is opened and closed around it without drawing through it; the frame is
// repainted first, then the picture is drawn on a device context of the frame's own window. A
// picture that cannot be read leaves the frame empty.
void PaintPagePicture(CDialog& page, const std::string& pictureFile);
