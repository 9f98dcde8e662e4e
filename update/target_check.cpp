// Finding the installed system's settings file in the chosen folder, and telling its kind.
#include <io.h>

#include <cstdlib>

#include "app/tovrin_view.h"
#include "framework/mbstring.h"
#include "framework/profile.h"

namespace {
bool Exists(const std::string& path) { return _access(path.c_str(), 0) == 0; }
}  // namespace

int CTovrinView::ProbeSettingsFile(std::string& folder, const std::string& settingsName)
{
    if (!Exists(folder))
        return 0;
    if (Exists(folder + settingsName))
        return 1;
    folder += "\\";
    return Exists(folder + settingsName) ? 1 : 0;
}

int CTovrinView::CheckTargetFolder(std::string& folder, const std::string& settingsName)
{
    if (ProbeSettingsFile(folder, settingsName) != 0)
        return 1;
    // A bare drive letter names a system installed in the root of that drive.
    folder += ":\\";
    return ProbeSettingsFile(folder, settingsName) == 1 ? 1 : 0;
}

int CTovrinView::IdentifySystemKind(const std::string& folder, const std::string& settingsName)
{
    std::string path = folder + settingsName;
    if (UpperAscii(settingsName) == "DREMOLA1.INI") {
        std::string maker = ReadProfileText(path, "SYSTEM", "MAKER", "1");
        return atoi(maker.c_str()) == 1 ? 0 : 99;
    }
    std::string title = ReadProfileText(path, "SYSTEM", "TITLE", "");
    for (int i = 0; i < 15; ++i) {
        if (FindText(title, TitleKeywords[i]) != std::string::npos)
            return i + 1;
    }
    return -1;
}
