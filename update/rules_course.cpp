// The rulebook's view of a whole update (update/rules.h): what the checker's dry run prints and the
// kinds its START check looks for, from the same decisions the run takes one by one. Apart from
// rules.cpp, so that the program, which takes the decisions as it goes, does not carry it.
#include "framework/sjis_text.h"
#include "master/master_rules.h"
#include "update/rules.h"

std::vector<int> ReachableKinds(const UpdatePlan& plan)
{
    std::vector<int> kinds;
    const bool search = plan.SettingsFileName == kSearchSettingsName;
    const bool byMaker = KindByMaker(plan.SettingsFileName);
    if (!byMaker) {
        // The first keyword found wins: a keyword that holds an earlier one (the same text, or an
        // empty one, which every title holds) is never the first found.
        for (int k = 1; k <= 15; ++k) {
            bool shadowed = false;
            for (int j = 1; j < k && !shadowed; ++j)
                shadowed = FindText(plan.TitleKeywords[k - 1], plan.TitleKeywords[j - 1]) != std::string::npos;
            if (!shadowed)
                kinds.push_back(kFirstTitleKind + k - 1);
        }
    }
    if (search || byMaker) {
        kinds.push_back(kMakerOneKind);
        kinds.push_back(kOtherMakerKind);
    }
    return kinds;
}

namespace {

// The settings file, the marker files and the kind, completing the folder text on the way.
void IdentifySystem(const UpdatePlan& plan, const std::string& planName, const std::string& targetFolder,
                    const SystemFiles& files, UpdateCourse& course)
{
    course.Settings = ChooseSettingsFile(planName, targetFolder, files);
    if (!course.Settings.Found) {
        course.Refused = Refusal::NoSettingsFile;
        return;
    }
    course.Marker = CheckMarkerFiles(course.Settings.Folder, course.Settings.Name, files);
    if (course.Marker != MarkerFault::None) {
        course.Refused = Refusal::NoMarkerFile;
        return;
    }
    course.Kind = IdentifySystemKind(course.Settings.Folder, course.Settings.Name, plan.TitleKeywords, files);
    if (course.Kind.Kind == kNoSystemKind)
        course.Refused = Refusal::UnknownKind;
    course.SettingsPath = course.Settings.Folder + course.Settings.Name;
}

}   // namespace

UpdateCourse PlanCourse(const UpdatePlan& plan, const std::string& planName, const std::string& targetFolder,
                        const SystemFiles& files)
{
    UpdateCourse course;
    IdentifySystem(plan, planName, targetFolder, files, course);
    if (course.Refused != Refusal::None)
        return course;
    const std::string& folder = course.Settings.Folder;
    const int kind = course.Kind.Kind;
    for (const PlanEntry& entry : plan.Entries)
        course.Entries.push_back({&entry, MediumFileOf(entry, kind), DestinationOf(entry, folder),
                                  entry.IsArchive() ? std::string() : SingleFileTargetOf(entry, folder),
                                  StampsBeforeEntry(entry, plan, kind)});
    course.Stamps = FinalStamps(plan, files.ReadKey(course.SettingsPath, "SYSTEM", "TITLE", ""));
    course.Masters = ConvertsMasters(plan);
    if (course.Masters) {
        course.MasterDir = MasterDirOf(folder, files);
        course.MasterFolders = MasterFolders(course.MasterDir);
        course.MasterFiles = MasterFilesOf(course.MasterDir, files);
    }
    return course;
}
