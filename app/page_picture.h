// The paint handler shared by the wizard pages.
#pragma once
#include <string>

#include "framework/framework.h"

// Paints SourceDir + pictureFile stretched into the page's black frame (control 1007). The page's
// own paint context is opened and closed around it without drawing through it; the frame is
// repainted first, then the picture is drawn on a device context of the frame's own window. A
// file that cannot be read leaves the frame empty.
void PaintPagePicture(CDialog& page, const std::string& pictureFile);
