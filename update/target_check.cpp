// Finding the installed system's settings file in the chosen folder, and telling its kind.
#include <io.h>

#include <cstdlib>

#include "app/tovrin_view.h"
#include "framework/mbstring.h"
#include "framework/profile.h"

namespace {
bool Exists(const std::string& path) { return _access(path.c_str(), 0) == 0; }
}   // namespace

bool CTovrinView::ProbeSettingsFile(std::string& folder, const std::string& settingsName)
{
    if (!Exists(folder))
        return false;
    if (Exists(folder + settingsName))
        return true;
    folder += "\\";
    return Exists(folder + settingsName);
}

bool CTovrinView::CheckTargetFolder(std::string& folder, const std::string& settingsName)
{
    if (ProbeSettingsFile(folder, settingsName))
        return true;
    // A bare drive letter names a system installed in the root of that drive.
    folder += ":\\";
    return ProbeSettingsFile(folder, settingsName);
}

int CTovrinView::IdentifySystemKind(const std::string& folder, const std::string& settingsName)
{
    std::string path = folder + settingsName;
    if (UpperAscii(settingsName) == "DREMOLA1.INI") {
        std::string maker = ReadProfileText(path, "SYSTEM", "MAKER", "1");
        return atoi(maker.c_str()) == 1 ? kMakerOneKind : kOtherMakerKind;
    }
    std::string title = ReadProfileText(path, "SYSTEM", "TITLE", "");
    for (int kind = kFirstTitleKind; kind <= kLastTitleKind; ++kind) {
        if (FindText(title, TitleKeywords[kind - kFirstTitleKind]) != std::string::npos)
            return kind;
    }
    return kNoSystemKind;
}
