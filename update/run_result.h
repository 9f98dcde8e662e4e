// How an update run ended, for the wizard (which page comes next) and for the program's exit code.
#pragma once

enum class RunResult {
    Refused,          // the folder was refused before anything was touched: back to the folder page
    Completed,        // every entry installed, the settings file stamped: the system is updated
    EndedUntouched,   // the run stopped (cancel, a check, a failure) before anything was written
    EndedPartly,      // the run stopped after something was written: the system is partly updated
};
