#include "update/write_access.h"

#include <windows.h>

#include "framework/sjis_text.h"
#include "framework/work_file.h"

std::string ExistingFolderOf(const std::string& file)
{
    // One level up each time: the folder's own separator dropped, then its last component.
    for (std::string folder = FolderOf(SingleSeparators(file));
         !folder.empty() && LastPathSeparator(folder) == folder.size() - 1;
         folder = FolderOf(folder.substr(0, folder.size() - 1))) {
        const DWORD attributes = GetFileAttributesA(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return folder;
    }
    return std::string();
}

bool FolderTakesNewFiles(const std::string& folder)
{
    // Removed again at once; one left behind is removed by the next run that writes here.
    return WorkFile(folder).Opened();
}

std::string FirstFolderRefusingWrites(const std::vector<std::string>& files)
{
    std::vector<std::string> checked;
    for (const std::string& file : files) {
        const std::string folder = ExistingFolderOf(file);
        if (folder.empty())
            continue;
        bool seen = false;
        for (const std::string& done : checked)
            seen = seen || lstrcmpiA(done.c_str(), folder.c_str()) == 0;
        if (seen)
            continue;
        checked.push_back(folder);
        if (!FolderTakesNewFiles(folder))
            return folder;
    }
    return std::string();
}
