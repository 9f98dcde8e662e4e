// The update's rulebook: every decision an update run takes, written once in portable C++ (no
// windows.h), so that the run and the medium checker's dry run cannot drift apart. Which settings
// file the folder holds and how the folder text is completed on the way, the marker files, the
// kind of the system, the START archive and when the version is stamped with it, what each entry
// reads and writes, the final stamps, which files are the material masters, and when a disk is
// asked for.
//
// The rules look at the installed system only through SystemFiles: the run hands them the disk
// through Win32 (update/system_files.h), the checker the folder it was given. Paths are Shift-JIS
// and formed exactly as the run forms them (the folder text as the user gave it, completed by the
// checks: "C:\SYS" may become "C:\SYS\\").
#pragma once
#include <string>
#include <vector>

#include "update/plan_file.h"
#include "update/ini_file.h"
#include "update/system_kind.h"

// What the rules need of the disk.
class SystemFiles {
public:
    virtual ~SystemFiles() = default;
    // A file or a folder exists under the path.
    virtual bool Exists(const std::string& path) const = 0;
    // A key of a settings file as the profile functions read it; fallback when the file, its section
    // or the key is missing.
    virtual std::string ReadKey(const std::string& iniPath, const std::string& section, const std::string& key,
                                const std::string& fallback) const = 0;
    // The names of the files (not folders) directly in a folder (its path ends in a separator).
    // True with no names when the folder does not exist; false when it cannot be searched.
    virtual bool ListFiles(const std::string& folder, std::vector<std::string>& names) const = 0;
};

// ---- the settings file and the kind of system ----

// The plan's settings file name that asks for a search: corvik1.ini, then dremola1.ini.
inline constexpr char kSearchSettingsName[] = "NULL";

// True when the settings file is in the folder: the folder exists and holds the file, directly or
// once a backslash is appended to the folder text (the backslash stays on it).
bool ProbeSettingsFile(std::string& folder, const std::string& settingsName, const SystemFiles& files);
// ProbeSettingsFile, then the folder text as a bare drive letter (":\" appended, and kept).
bool CheckTargetFolder(std::string& folder, const std::string& settingsName, const SystemFiles& files);

struct SettingsChoice {
    bool Found = false;
    std::string Folder;   // the target folder text as the checks completed it
    std::string Name;     // the settings file: the plan's, or the one found (the last tried when none)
};
// The plan's settings file in the target folder; for "NULL", corvik1.ini and then dremola1.ini
// (each tried on the folder text as the user gave it).
SettingsChoice ChooseSettingsFile(const std::string& planName, const std::string& targetFolder,
                                  const SystemFiles& files);

// Which marker file the installation lacks.
enum class MarkerFault {
    None,
    NoMenuFile,      // corvik1.ini and TESSUN1.ini systems: none of cv2menu.ini, cv1menu.ini, formater.exe
    NoLayerBitmap,   // bmp\LAYER2L.BMP, which every system has
};
// The marker files of a system this update applies to: for corvik1.ini and TESSUN1.ini a menu
// settings file (cv2menu.ini or cv1menu.ini) or the formatter tool (formater.exe), and for every
// system bmp\LAYER2L.BMP. A backslash appended to the folder text on the way stays on it.
MarkerFault CheckMarkerFiles(std::string& folder, const std::string& settingsName, const SystemFiles& files);

// The kind of the system and what told it.
struct KindFinding {
    int Kind = kNoSystemKind;
    bool ByMaker = false;   // dremola1.ini: MAKER 1 (or none) is kind 0, any other 99
    std::string Maker;      // the MAKER read ("1" when missing)
    std::string Title;      // the TITLE read (other settings files)
    int Keyword = 0;        // 1-15: the keyword that matched (plan line kPlanKeywordLine + Keyword - 1)
};
// dremola1.ini tells its kind by MAKER; every other settings file by the first of the plan's
// fifteen title keywords found in TITLE (whole characters; an empty keyword matches every title).
bool KindByMaker(const std::string& settingsName);
KindFinding IdentifySystemKind(const std::string& folder, const std::string& settingsName,
                               const std::string (&keywords)[15], const SystemFiles& files);

// The kinds the plan's settings file name and keywords can identify, in order: the title kinds
// whose keyword is not shadowed by an earlier one, and 0 and 99 for dremola1.ini (or "NULL").
std::vector<int> ReachableKinds(const UpdatePlan& plan);

// ---- the entries ----

// The entry is the START archive: an archive whose name, without folder and extension, is "START".
bool IsStartEntry(const PlanEntry& entry);
// The archive name an entry extracts: for START the kind's number appended ("START3", "START99").
std::string ArchiveNameOf(const PlanEntry& entry, int kind);
// The entry's file on the medium as the run reads it: the archive with its kind and ".lzh", or the
// single file.
std::string MediumFileOf(const PlanEntry& entry, int kind);
// The entry's file as the plan names it (a START archive without its kind): what a disk prompt
// waits for.
std::string PlanFileOf(const PlanEntry& entry);
// The folder an entry's files go into: the system's folder and the plan's destination, joined as
// written (no separator added).
std::string DestinationOf(const PlanEntry& entry, const std::string& systemFolder);
// The file a single file entry replaces or adds: the destination directly followed by the name.
std::string SingleFileTargetOf(const PlanEntry& entry, const std::string& systemFolder);
// The file an archive member goes to: the library's `e` writes it into the destination folder
// (with or without its final separator) under the member's own name.
std::string MemberTargetOf(const std::string& destination, const std::string& memberPath);

// A medium is read disk by disk only from floppy drive A: or B: (isFloppyDrive() asks the drive),
// and only with a user: without one every disk's files must lie in the medium's one folder.
template <typename FloppyTest>
bool ReadsDiskByDisk(bool unattended, FloppyTest isFloppyDrive)
{
    return !unattended && isFloppyDrive();
}
// A disk is asked for before an entry of another disk than the one in the drive, never for disk 1,
// and only on a medium read disk by disk.
bool AsksForDisk(const PlanEntry& entry, int diskInDrive, bool diskByDisk);

// ---- the settings stamps ----

// A key written into the settings file: IniEntry's section, key and new value.
using KeyStamp = IniEntry;
// Before the START archive is extracted: the new version as "Version", when the plan has one and
// the kind is not 99. Empty otherwise.
std::vector<KeyStamp> StampsBeforeEntry(const PlanEntry& entry, const UpdatePlan& plan, int kind);
// At the end: the era, the new version in place of every "8.0S" of the title (when the plan has
// one), and the category key of plan line 20 (1 to 4).
std::vector<KeyStamp> FinalStamps(const UpdatePlan& plan, const std::string& title);

// ---- the material masters ----

// Plan line 18 asks for the conversions.
bool ConvertsMasters(const UpdatePlan& plan);
// The settings file that names the master folders: corvik1.ini in the system's folder.
std::string MasterSettingsOf(const std::string& systemFolder);
// Its [DIR] MASTER, as written ("" when missing).
std::string MasterDirOf(const std::string& systemFolder, const SystemFiles& files);
// Every master the conversions will rewrite, folder by folder ("1\", then "21\").
std::vector<std::string> MasterFilesOf(const std::string& masterDir, const SystemFiles& files);

// ---- the whole update ----

// Why the folder is refused.
enum class Refusal {
    None,
    NoSettingsFile,   // "ｲﾝｽﾄｰﾙ先ﾌｫﾙﾀﾞが正しくないと思われます。"
    NoMarkerFile,     // "このバージョンへの更新はできません。"
    UnknownKind,      // the same message
};

// What one entry does.
struct EntryCourse {
    const PlanEntry* Entry = nullptr;
    std::string MediumFile;               // MediumFileOf
    std::string Destination;              // DestinationOf
    std::string Target;                   // a single file: SingleFileTargetOf; an archive: empty
    std::vector<KeyStamp> StampsBefore;   // StampsBeforeEntry
};

// What an update of the system in targetFolder will do, in the order the run does it.
struct UpdateCourse {
    Refusal Refused = Refusal::None;
    MarkerFault Marker = MarkerFault::None;
    SettingsChoice Settings;   // Settings.Folder: the system's folder from here on
    std::string SettingsPath;
    KindFinding Kind;
    std::vector<EntryCourse> Entries;
    std::vector<KeyStamp> Stamps;   // FinalStamps on the title as it is now
    bool Masters = false;           // ConvertsMasters
    std::string MasterDir;
    std::vector<std::string> MasterFolders;
    std::vector<std::string> MasterFiles;
};
// The settings file, marker files and kind (or the refusal), every entry, the stamps and the masters.
// planName: the settings file name to look for (the plan's line 19, or "NULL").
UpdateCourse PlanCourse(const UpdatePlan& plan, const std::string& planName, const std::string& targetFolder,
                        const SystemFiles& files);
