// The program's switches for unattended updates, read from its command line by portable code:
//   /SILENT         no pages and no message boxes; the background, the status window and the
//                   archive library's progress window show
//   /VERYSILENT     nothing shown at all
//   /DIR="folder"   the installed system's folder (otherwise the registrations' proposal)
//   /LOG="file"     where the update log goes
//   /? or /HELP     a message box listing the switches and exit codes
// A switch starts with '/' or '-' and is matched without regard to case. A value may be quoted
// (a quote opens and closes, there are no escapes, so a folder may end in a backslash), and is
// walked by whole Shift-JIS characters.
#pragma once
#include <string>

enum class RunMode {
    Wizard,       // no switch: the three pages, as ever
    Silent,       // /SILENT
    VerySilent,   // /VERYSILENT (wins over /SILENT)
};

struct Switches {
    bool Given = false;   // at least one switch: the command line is read as switches
    RunMode Mode = RunMode::Wizard;
    bool Help = false;
    std::string Folder;    // /DIR=
    std::string LogPath;   // /LOG=
    // The first word that is not a switch this program knows, or whose value is missing or
    // malformed; empty when the whole command line was understood.
    std::string Refused;

    bool Unattended() const { return Mode != RunMode::Wizard; }
};

// The arguments after the program's own name. A command line without any word that starts with
// '/' or '-' is no switch line (Given false): the framework reads it as it always did.
Switches ReadSwitches(const std::string& arguments);

// The text after the program's name in a full command line (as GetCommandLineA gives it): the
// first word, quoted or not, and the blanks after it dropped.
std::string ArgumentsOf(const std::string& commandLine);

// The help text of /?, in Japanese: the switches and the exit codes.
extern const char kSwitchHelp[];

// The switches this program was started with (read at start-up).
extern Switches ProgramSwitches;
