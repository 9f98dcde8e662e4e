// The program's exit code: how the update ended, for whoever started the program (a script, a
// support tool). The README lists them.
#pragma once

enum class ExitCode : int {
    Updated = 0,             // the update completed
    NothingChanged = 1,      // cancelled, refused or failed before anything was written
    PlanUnreadable = 2,      // info.txt missing or not valid: nothing was shown but the message
    NotJapaneseSystem = 2,   // the system code page is not 932: nothing was shown but the message
    SwitchRefused = 2,       // an unknown switch or a malformed value: nothing done but a log line
    PartlyUpdated = 3,       // failed or cancelled after something was written: run the update again
};

// Set by the view as the wizard and the update run go; returned by the application at its end.
extern ExitCode ProgramExitCode;
