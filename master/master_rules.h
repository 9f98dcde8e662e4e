// Which files are the material masters and where they lie: key "MASTER" of section "DIR" in the
// system's corvik1.ini names the prefix of two folders, "1\" and "21\", and the masters are the
// files "zai???-3.mst" in them. Portable (no windows.h), header only: the conversions, the update
// run's checks and the medium checker's dry run ask these same rules.
#pragma once
#include <string>
#include <vector>

#include "framework/sjis_text.h"

// The settings file that names the master folders, whatever settings file the update stamps, and
// its key.
inline constexpr char kMasterSettingsName[] = "corvik1.ini";
inline constexpr char kMasterSection[] = "DIR";
inline constexpr char kMasterKey[] = "MASTER";

// The search pattern of the master files in a master folder, "zai???-3.mst" (each '?' written as
// "\?" so that no compiler reads "??-" as a trigraph).
inline constexpr char kMasterFilePattern[] = "zai\?\?\?-3.mst";

// The master folders, in the order they are converted: masterDir + "1\", then masterDir + "21\".
// The key's value is used as written: without its final backslash the folders run into its last
// component ("C:\SYS\材料1\"), and when it is empty they are "1\" and "21\" of the current folder.
inline std::vector<std::string> MasterFolders(const std::string& masterDir)
{
    return {masterDir + "1\\", masterDir + "21\\"};
}

// The name (without its folder) is a master's: "zai", three characters of any kind, "-3.mst",
// letters in any case.
inline bool IsMasterFileName(const std::string& name)
{
    const std::string key = UpperAscii(name);
    if (key.compare(0, 3, "ZAI") != 0)
        return false;
    size_t i = 3;
    for (int n = 0; n < 3; ++n) {
        if (i >= key.size())
            return false;
        i += CharLength(key, i);
    }
    return key.compare(i, std::string::npos, "-3.MST") == 0;
}
