// The material master conversions: the folders, the master file search and the rewrite of each
// master through the work file "temp.mst".
#include "master/master.h"

#include <windows.h>

#include "framework/handle.h"
#include "framework/profile.h"
#include "framework/work_file.h"
#include "master/master_text.h"

namespace {
// Notes the step that failed with the system's error code, and returns false.
bool Failed(MasterFailure* failure, MasterStep step, const std::string& path)
{
    if (failure) {
        failure->Step = step;
        failure->Path = path;
        failure->Error = GetLastError();
    }
    return false;
}

// Rewrites one master through the work file (framework/work_file.h, of the fixed name temp.mst),
// flushes it to disk, then puts it in the master's place with one replacing rename. On any failure
// the master keeps its old content and the work file is gone.
bool ConvertMasterFile(const std::string& master, const std::string& work, LineRule rule, MasterTextRewriter& rewriter,
                       MasterFailure* failure)
{
    // Others may go on reading the master while it is converted, not writing it. A read-only master
    // is read like any other; the rename clears the attribute.
    UniqueFile in(CreateFileA(master.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in)
        return Failed(failure, MasterStep::Open, master);
    WorkFile out(WorkFile::Named{}, work, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
    if (!out.Opened())
        return Failed(failure, MasterStep::WorkFile, master);   // not created: nothing of ours to remove
    bool ok = rewriter.Rewrite(in.get(), out.Handle(), rule);
    // The new content reaches the disk before it takes the master's name, so that a power cut
    // right after the update never leaves a master name with no data behind it.
    if (ok && !out.Flush())
        ok = false;
    if (!ok)
        Failed(failure, MasterStep::Write, master);
    in.reset();
    if (!out.Close() && ok)
        ok = Failed(failure, MasterStep::Write, master);
    if (ok && !out.Replace(master))
        ok = Failed(failure, MasterStep::Replace, master);
    return ok;
}

// The masters of one folder, in the order of the directory search: the files the search pattern
// finds, of which the master rule keeps those whose own name is a master's (the search also
// matches short names). False when the folder cannot be searched.
bool ListMasters(const std::string& folder, std::vector<std::string>& names)
{
    std::vector<std::string> found;
    if (!FindMasterFiles(folder + kMasterFilePattern, found))
        return false;
    names.clear();
    for (const std::string& name : found)
        if (IsMasterFileName(name))
            names.push_back(name);
    return true;
}

// Converts the listed masters of one folder in order, calling oneDone after each. True when all were
// converted; the loop ends at the first that was not: the rest of the folder is left as it is, and
// *failure lists it.
bool ConvertListedMasters(const std::string& folder, const std::vector<std::string>& names, LineRule rule,
                          const std::function<void()>& oneDone, MasterFailure* failure)
{
    const std::string work = folder + "temp.mst";
    MasterTextRewriter rewriter;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!ConvertMasterFile(folder + names[i], work, rule, rewriter, failure)) {
            if (failure)
                for (size_t left = i; left < names.size(); ++left)
                    failure->NotConverted.push_back(folder + names[left]);
            return false;
        }
        if (oneDone)
            oneDone();
    }
    return true;
}

// MasterDir + "1\", and then, only when that one was converted, MasterDir + "21\". The masters of
// both are listed first, for the total that progress reports; "21\" is not touched before all of
// "1\" is converted.
bool ConvertMaterial(const std::string& settingsPath, LineRule rule, const MasterProgress& progress,
                     MasterFailure* failure)
{
    const std::vector<std::string> folders =
        MasterFolders(ReadProfileText(settingsPath, kMasterSection, kMasterKey, ""));
    const std::string &first = folders[0], &second = folders[1];
    std::vector<std::string> firstNames, secondNames;
    if (!ListMasters(first, firstNames))
        return Failed(failure, MasterStep::Search, first);
    const bool secondListed = ListMasters(second, secondNames);
    const DWORD secondError = GetLastError();

    const int total = static_cast<int>(firstNames.size() + secondNames.size());
    int done = 0;
    std::function<void()> oneDone;
    if (progress) {
        progress(0, total);
        oneDone = [&] { progress(++done, total); };
    }
    if (!ConvertListedMasters(first, firstNames, rule, oneDone, failure)) {
        if (failure)
            for (const std::string& name : secondNames)
                failure->NotConverted.push_back(second + name);
        return false;
    }
    if (!secondListed) {   // a folder that could not be searched is not converted
        SetLastError(secondError);
        return Failed(failure, MasterStep::Search, second);
    }
    return ConvertListedMasters(second, secondNames, rule, oneDone, failure);
}
}   // namespace

bool ConvertMaterialSizes(const std::string& settingsPath, const MasterProgress& progress, MasterFailure* failure)
{
    return ConvertMaterial(settingsPath, ApplySizeRule, progress, failure);
}

bool ConvertMaterialTypes(const std::string& settingsPath, const MasterProgress& progress, MasterFailure* failure)
{
    return ConvertMaterial(settingsPath, ApplyTypeRule, progress, failure);
}

bool ConvertSizeFolder(const std::string& folder) { return ConvertMasterFolder(folder, ApplySizeRule); }

bool ConvertTypeFolder(const std::string& folder) { return ConvertMasterFolder(folder, ApplyTypeRule); }

bool ConvertMasterFolder(const std::string& folder, LineRule rule)
{
    // The list is complete before the first master is touched.
    std::vector<std::string> names;
    if (!ListMasters(folder, names))
        return false;
    return ConvertListedMasters(folder, names, rule, nullptr, nullptr);
}

bool FindMasterFiles(const std::string& pattern, std::vector<std::string>& names)
{
    names.clear();
    WIN32_FIND_DATAA found;
    UniqueFind search(FindFirstFileA(pattern.c_str(), &found));
    if (!search) {
        switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:   // nothing matches
        case ERROR_NO_MORE_FILES:
        case ERROR_PATH_NOT_FOUND:   // the folder does not exist
        case ERROR_INVALID_NAME:     // ... nor can it (Wine: a path through a file)
        case ERROR_DIRECTORY:
            return true;
        default:   // it may exist, but cannot be searched
            return false;
        }
    }
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;   // folders, "." and ".." among them, never count
        names.emplace_back(found.cFileName);
    } while (FindNextFileA(search.get(), &found));
    return GetLastError() == ERROR_NO_MORE_FILES ? 1 : 0;   // read before the search is closed
}
