// The installed files check: does the folder carry the marker files of an installed system?
#include <io.h>

#include "app/tovrin_view.h"
#include "framework/mbstring.h"

namespace {
bool Exists(const std::string& path) { return _access(path.c_str(), 0) == 0; }

// A menu settings file directly under the folder text: "cv2menu.ini", else "cv1menu.ini".
bool HasMenuFile(const std::string& folder) { return Exists(folder + "cv2menu.ini") || Exists(folder + "cv1menu.ini"); }
}   // namespace

bool CTovrinView::CheckInstalledFiles(std::string& folder, const std::string& settingsName)
{
    bool passed = false;

    // Menu settings file, only for the two systems that carry one.
    const std::string upper = UpperAscii(settingsName);
    if (upper != "CORVIK1.INI" && upper != "TESSUN1.INI") {
        passed = true;
    } else if (Exists(folder)) {
        if (HasMenuFile(folder)) {
            passed = true;
        } else {
            folder += "\\";   // stays on the caller's string
            passed = HasMenuFile(folder);
        }
    }

    // Formatter tool: can only turn the result on.
    if (Exists(folder)) {
        if (Exists(folder + "formater.exe")) {
            passed = true;
        } else {
            folder += "\\";   // stays on the caller's string
            if (Exists(folder + "formater.exe"))
                passed = true;
        }
    }

    // Layer bitmap: required whatever the steps above found.
    if (passed)
        passed = Exists(folder) && Exists(folder + "\\bmp\\LAYER2L.BMP");
    return passed;
}
