// Entry points of UNLHA32.dll, exported by ordinal only (UNLHA32.def). What each one does is
// documented once, in unlha32_api.h.
#include "unlha32_api.h"

#include <type_traits>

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

// Callers cast the ordinals' addresses to these types: the exports must match them exactly.
static_assert(std::is_same_v<decltype(&LhaSetQuietMode), LhaSetQuietModeFn>);
static_assert(std::is_same_v<decltype(&LhaSetWaitCursor), LhaSetWaitCursorFn>);
static_assert(std::is_same_v<decltype(&LhaRunCommand), LhaRunCommandFn>);
