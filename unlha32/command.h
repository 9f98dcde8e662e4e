// The command line the library accepts:  COMMAND [-SWITCHES]... ARCHIVE [DESTINATION]
// Portable: no Windows calls, so the rules can be tested on their own.
#pragma once
#include <string>
#include <vector>

namespace unlha {

struct Command {
  char verb = 0;             // 'e': extract without folders, 'x': with folders
  bool quiet = false;        // -m: no message box (the caller shows failures itself)
  bool no_progress = false;  // -n: no progress window
  bool overwrite = false;    // -c: replace existing files without comparing time stamps
  std::string work_folder;   // -w<folder>: accepted; temporary files go beside their targets
  std::string archive;
  std::string destination;  // empty: the current folder
};

// Splits a command line into words. A word ends at unquoted white space; double quotes group
// and are removed. A backslash is an ordinary character (paths end in one, also before a
// closing quote), and Shift-JIS characters are taken whole.
std::vector<std::string> split_words(const std::string& line);

enum class CommandError {
  None,
  Empty,
  UnknownCommand,
  UnknownSwitch,
  MissingWorkFolder,
  MissingArchive,
  ExtraArgument
};

// Parses the command line. On failure `detail` names the offending word or switch.
CommandError parse_command(const std::string& line, Command& cmd, std::string& detail);

}  // namespace unlha
