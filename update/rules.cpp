// The update's rulebook (update/rules.h). Its texts are Shift-JIS: this file is compiled with
// code page 932 as its execution character set in every build, the checker's on Linux too.
#include "update/rules.h"

#include <cstdlib>

#include "framework/sjis_text.h"
#include "lha/names.h"
#include "master/master_rules.h"

namespace {

// A menu settings file directly under the folder text: "cv2menu.ini", else "cv1menu.ini".
bool HasMenuFile(const std::string& folder, const SystemFiles& files)
{
    // The folder is taken as plain text: without a trailing separator, the file name is glued onto
    // the last folder name, which is why the callers retry with a backslash.
    return files.Exists(folder + "cv2menu.ini") || files.Exists(folder + "cv1menu.ini");
}

// Only these two systems carry a menu settings file.
bool NeedsMenuFile(const std::string& settingsName)
{
    // The names are compared with ASCII case ignored.
    const std::string upper = UpperAscii(settingsName);
    return upper == "CORVIK1.INI" || upper == "TESSUN1.INI";
}

// The menu settings file, for the systems that carry one; a backslash appended on the way stays.
bool MenuFileCheck(std::string& folder, const std::string& settingsName, const SystemFiles& files)
{
    // Systems with any other settings file pass this step at once.
    if (!NeedsMenuFile(settingsName))
        return true;
    if (!files.Exists(folder))
        return false;
    if (HasMenuFile(folder, files))
        return true;
    // The backslash stays on the caller's folder whether the retry succeeds or fails: "C:\SYS"
    // becomes "C:\SYS\".
    folder += "\\";
    return HasMenuFile(folder, files);
}

// The formatter tool, which can only turn the check on.
bool HasFormatter(std::string& folder, const SystemFiles& files)
{
    // Each failed try here appends one more backslash, so a folder that has already grown one in
    // MenuFileCheck can end up with two.
    if (!files.Exists(folder))
        return false;
    if (files.Exists(folder + "formater.exe"))
        return true;
    folder += "\\";
    return files.Exists(folder + "formater.exe");
}

// The first keyword of the fifteen found in the title, 1-15; 0 when none is.
int FirstKeywordIn(const std::string& title, const std::string (&keywords)[15])
{
    // Keywords are tried in order, so the lowest-numbered one found in the title wins when several
    // occur.
    for (int k = 1; k <= 15; ++k)
        if (FindText(title, keywords[k - 1]) != std::string::npos)
            return k;
    return 0;
}

// The START archive of a kind: its number appended to the name.
std::string StartArchiveName(const std::string& name, int kind)
{
    // A START archive with a kind in the title range, or the other-maker kind, gets that kind's
    // decimal number added to its name; any other kind leaves the name unchanged.
    if ((kind >= kMakerOneKind && kind <= kLastTitleKind) || kind == kOtherMakerKind)
        return name + std::to_string(kind);
    return name;
}

}   // namespace

bool ProbeSettingsFile(std::string& folder, const std::string& settingsName, const SystemFiles& files)
{
    // The folder must exist before the settings file is looked for in it.
    if (!files.Exists(folder))
        return false;
    if (files.Exists(folder + settingsName))
        return true;
    folder += "\\";
    return files.Exists(folder + settingsName);
}

bool CheckTargetFolder(std::string& folder, const std::string& settingsName, const SystemFiles& files)
{
    if (ProbeSettingsFile(folder, settingsName, files))
        return true;
    // A bare drive letter names a system installed in the root of that drive.
    folder += ":\\";
    return ProbeSettingsFile(folder, settingsName, files);
}

SettingsChoice ChooseSettingsFile(const std::string& planName, const std::string& targetFolder,
                                  const SystemFiles& files)
{
    SettingsChoice choice;
    // In search mode, corvik1.ini is tried and then dremola1.ini, each from the unaltered
    // targetFolder because Folder is reset on every pass. When neither is found, the last try's
    // folder and name remain in the choice. Otherwise there is a single try with the plan's own
    // name.
    const bool search = planName == kSearchSettingsName;
    for (const char* name : {"corvik1.ini", "dremola1.ini"}) {
        choice.Folder = targetFolder;
        choice.Name = search ? name : planName;
        choice.Found = CheckTargetFolder(choice.Folder, choice.Name, files);
        if (choice.Found || !search)
            break;
    }
    return choice;
}

MarkerFault CheckMarkerFiles(std::string& folder, const std::string& settingsName, const SystemFiles& files)
{
    bool passed = MenuFileCheck(folder, settingsName, files);
    // Finding the formatter passes the check even when the menu file is missing, while a missing
    // formatter never fails it.
    if (HasFormatter(folder, files))
        passed = true;
    if (!passed)
        return MarkerFault::NoMenuFile;
    // Required whatever the steps above found.
    const bool layer = files.Exists(folder) && files.Exists(folder + "\\bmp\\LAYER2L.BMP");
    return layer ? MarkerFault::None : MarkerFault::NoLayerBitmap;
}

bool KindByMaker(const std::string& settingsName) { return UpperAscii(settingsName) == "DREMOLA1.INI"; }

KindFinding IdentifySystemKind(const std::string& folder, const std::string& settingsName,
                               const std::string (&keywords)[15], const SystemFiles& files)
{
    KindFinding found;
    const std::string path = folder + settingsName;
    // dremola1.ini systems are told apart by their MAKER key; all others by keywords in their
    // TITLE.
    if (KindByMaker(settingsName)) {
        found.ByMaker = true;
        found.Maker = files.ReadKey(path, "SYSTEM", "MAKER", "1");
        // A missing MAKER key reads as "1", which gives the maker-one kind; any other number, or
        // non-numeric text (which atoi reads as 0), gives the other-maker kind.
        found.Kind = atoi(found.Maker.c_str()) == 1 ? kMakerOneKind : kOtherMakerKind;
        return found;
    }
    found.Title = files.ReadKey(path, "SYSTEM", "TITLE", "");
    found.Keyword = FirstKeywordIn(found.Title, keywords);
    // Keyword k maps to kind kFirstTitleKind + k - 1, so keyword 1 gives kFirstTitleKind itself.
    found.Kind = found.Keyword != 0 ? kFirstTitleKind + found.Keyword - 1 : kNoSystemKind;
    return found;
}

// The reader upper-cases entry names, so "start" written in the plan matches too.
bool IsStartEntry(const PlanEntry& entry) { return entry.IsArchive() && FileTitleOf(entry.Name) == "START"; }

std::string ArchiveNameOf(const PlanEntry& entry, int kind)
{
    return IsStartEntry(entry) ? StartArchiveName(entry.Name, kind) : entry.Name;
}

std::string MediumFileOf(const PlanEntry& entry, int kind)
{
    // For the START archive the medium's file carries the kind suffix, as in START followed by the
    // number and then .lzh, while PlanFileOf keeps the name as the plan writes it.
    return entry.IsArchive() ? ArchiveNameOf(entry, kind) + ".lzh" : entry.Name;
}

std::string PlanFileOf(const PlanEntry& entry) { return entry.IsArchive() ? entry.Name + ".lzh" : entry.Name; }

std::string DestinationOf(const PlanEntry& entry, const std::string& systemFolder)
{
    // This is plain concatenation with Destination exactly as written, so systemFolder must end
    // where Destination can follow.
    return systemFolder + entry.Destination;
}

std::string SingleFileTargetOf(const PlanEntry& entry, const std::string& systemFolder)
{
    return DestinationOf(entry, systemFolder) + FileNameOf(entry.Name);
}

std::string MemberTargetOf(const std::string& destination, const std::string& memberPath)
{
    // AsFolder lets the destination work as a folder whether or not it ends in a separator, as the
    // library treats it.
    return AsFolder(destination) + lha::member_file_name(memberPath);
}

bool AsksForDisk(const PlanEntry& entry, int diskInDrive, bool diskByDisk)
{
    // Disk 1, the start disk, is never asked for, and nothing is asked outside disk-by-disk mode
    // or when the needed disk is already in the drive.
    return diskByDisk && entry.Disk != 1 && entry.Disk != diskInDrive;
}

std::vector<KeyStamp> StampsBeforeEntry(const PlanEntry& entry, const UpdatePlan& plan, int kind)
{
    // The Version stamp applies only to the START archive, only when the plan gives a new version,
    // and only for kinds up to kLastTitleKind.
    if (IsStartEntry(entry) && !plan.NewVersion.empty() && kind <= kLastTitleKind)
        return {{"SYSTEM", "Version", plan.NewVersion}};
    return {};
}

std::vector<KeyStamp> FinalStamps(const UpdatePlan& plan, const std::string& title)
{
    std::vector<KeyStamp> stamps{{"SYSTEM", "GENGOU", "令和"}};
    if (!plan.NewVersion.empty()) {
        std::string stamped = title;
        // The replacement runs on a copy of the title and changes every "8.0S" in it.
        stamps.push_back({"SYSTEM", "TITLE", ReplaceAllInPlace(stamped, "8.0S", plan.NewVersion)});
    }
    static const char* const categoryKeys[] = {"種別電気", "種別水道", "種別設備", "種別建築"};
    const int category = atoi(plan.SystemCategory.c_str());
    // A category of "2" sets the second key to "1". Values outside 1-4, including non-numeric ones
    // that atoi reads as 0, add no category stamp.
    if (category >= 1 && category <= 4)
        stamps.push_back({"SYSTEM", categoryKeys[category - 1], "1"});
    return stamps;
}

// atoi stops at the first non-digit, so "1x" counts as 1, while an empty flag reads as 0.
bool ConvertsMasters(const UpdatePlan& plan) { return atoi(plan.MasterAdjustFlag.c_str()) == 1; }

std::string MasterSettingsOf(const std::string& systemFolder) { return systemFolder + kMasterSettingsName; }

std::string MasterDirOf(const std::string& systemFolder, const SystemFiles& files)
{
    // An empty text comes back when the key is missing.
    return files.ReadKey(MasterSettingsOf(systemFolder), kMasterSection, kMasterKey, "");
}

std::vector<std::string> MasterFilesOf(const std::string& masterDir, const SystemFiles& files)
{
    std::vector<std::string> masters;
    for (const std::string& folder : MasterFolders(masterDir)) {
        std::vector<std::string> names;
        files.ListFiles(folder, names);
        // Only names that pass IsMasterFileName are kept, each joined to its folder, in the order
        // the folders and their listings give.
        for (const std::string& name : names)
            if (IsMasterFileName(name))
                masters.push_back(folder + name);
    }
    return masters;
}
