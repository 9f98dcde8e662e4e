// The update run: validates the chosen folder, installs the plan's entries disk by disk through the
// archive library or by copying, stamps the settings file and converts the material masters, with
// the status window over its owner and every step in the update log.
#pragma once
#include <windows.h>

#include <string>

#include "update/plan_file.h"
#include "update/run_result.h"
#include "update/system_kind.h"

// What one run is asked to do.
struct UpdateRequest {
    const UpdatePlan& Plan;
    std::string SettingsName;   // the settings file to look for: plan line 19, or "NULL" for the search
    std::string Folder;         // the target folder as the user gave it
    std::string SourceDir;      // the medium: every file of it is SourceDir + its name
    HWND Owner = nullptr;       // owns the message boxes and the status window; its frame takes no input
    bool Unattended = false;    // no user (/SILENT, /VERYSILENT): messages go to the log, the answer is
                                // the one that writes nothing more, no disk is asked for
    bool ShowNothing = false;   // /VERYSILENT: no status window, the library in its quiet mode
};

// How it went, and what it found.
struct UpdateOutcome {
    RunResult Result = RunResult::Refused;
    std::string SettingsName;   // the settings file found (or, not found, the last one looked for)
    int Kind = kNoSystemKind;   // the kind identified
};

UpdateOutcome RunUpdate(const UpdateRequest& request);
