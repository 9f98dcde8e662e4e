// Entry points of UNLHA32.dll. Callers import them by ordinal only (see UNLHA32.def):
//   6    int WINAPI LhaSetQuietMode(int on)
//        Nonzero: the library never shows a dialog, as if every command carried -m.
//        Zero (the default): a failed command without -m also shows its message in a message
//        box owned by the command's owner window. Returns the previous setting (0 or 1).
//   8    int WINAPI LhaSetWaitCursor(int on)
//        Nonzero: the hourglass cursor shows while a command runs, and the previous cursor
//        comes back afterwards. Zero (the default): the cursor is left alone. Returns the
//        previous setting (0 or 1).
//   301  int WINAPI LhaRunCommand(HWND owner, LPCSTR commandLine, LPSTR output, DWORD outputSize)
//        Runs one command (see README.md). 0: success. Nonzero: failure, and `output` holds a
//        zero-terminated Japanese message (code page 932), cut to fit outputSize without
//        splitting a double-byte character.
#include <windows.h>

#include "extract.h"

namespace {
unlha::Modes g_modes;
}

extern "C" {

int WINAPI LhaSetQuietMode(int on) {
  int old = g_modes.quiet ? 1 : 0;
  g_modes.quiet = on != 0;
  return old;
}

int WINAPI LhaSetWaitCursor(int on) {
  int old = g_modes.wait_cursor ? 1 : 0;
  g_modes.wait_cursor = on != 0;
  return old;
}

int WINAPI LhaRunCommand(HWND owner, LPCSTR command_line, LPSTR output, DWORD output_size) {
  return unlha::run_command(owner, command_line, output, output_size, g_modes);
}

}  // extern "C"
