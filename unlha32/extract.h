// Runs one command of the library: reads the archive, checks every member, then extracts.
#pragma once
#include <windows.h>

namespace unlha {

// Library-wide modes, set through ordinals 6 and 8.
struct Modes {
  bool quiet = false;        // never show a dialog, as if every command had -m
  bool wait_cursor = false;  // show the hourglass while a command runs
};

// Results of run_command; nonzero values come with a message in the output buffer.
enum Result {
  kOk = 0,
  kBadCommand = 1,     // command line not understood
  kNoArchive = 2,      // archive missing or unreadable
  kBrokenArchive = 3,  // headers broken, truncated, not an archive
  kBadMember = 4,      // a member cannot be extracted: method, name, data, CRC
  kFileError = 5,      // the destination cannot be written
  kNoMemory = 6,
};

int run_command(HWND owner, const char* command_line, char* output, DWORD output_size, const Modes& modes);

}  // namespace unlha
