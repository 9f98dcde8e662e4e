#include "update/system_files.h"

#include <io.h>

#include "framework/profile.h"
#include "master/master.h"

bool WindowsSystemFiles::Exists(const std::string& path) const { return _access(path.c_str(), 0) == 0; }

std::string WindowsSystemFiles::ReadKey(const std::string& iniPath, const std::string& section, const std::string& key,
                                        const std::string& fallback) const
{
    return ReadProfileText(iniPath, section.c_str(), key.c_str(), fallback.c_str());
}

bool WindowsSystemFiles::ListFiles(const std::string& folder, std::vector<std::string>& names) const
{
    return FindMasterFiles(folder + "*", names);
}

const SystemFiles& WindowsFiles()
{
    static const WindowsSystemFiles files;
    return files;
}
