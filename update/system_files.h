// The installed system's disk for the rulebook (update/rules.h), through Win32: existence as the
// C runtime's _access tells it, settings keys through the profile functions, folders listed with
// the directory search.
#pragma once
#include "update/rules.h"

class WindowsSystemFiles : public SystemFiles {
public:
    bool Exists(const std::string& path) const override;
    std::string ReadKey(const std::string& iniPath, const std::string& section, const std::string& key,
                        const std::string& fallback) const override;
    bool ListFiles(const std::string& folder, std::vector<std::string>& names) const override;
};

// The one instance the program needs.
const SystemFiles& WindowsFiles();
