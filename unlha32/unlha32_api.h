// The interface of UNLHA32.dll, written once for the library, the program that loads it and the
// tests. Callers take the entry points by ordinal only:
//
//   6    int WINAPI LhaSetQuietMode(int on)
//        Nonzero: the library never shows a window of its own, as if every command carried -m
//        and -n. Zero (the default): a failed command without -m also shows its message in a
//        message box, and a command without -n shows a progress window while it extracts, both
//        owned by the command's owner window. Returns the previous setting (0 or 1).
//   8    int WINAPI LhaSetWaitCursor(int on)
//        Nonzero: the hourglass cursor shows while a command runs, and the previous cursor comes
//        back afterwards. Zero (the default): the cursor is left alone. Returns the previous
//        setting (0 or 1).
//   301  int WINAPI LhaRunCommand(HWND owner, LPCSTR commandLine, LPSTR output, DWORD outputSize)
//        Runs one command (see README.md). 0: success. Nonzero: failure, and `output` holds a
//        zero-terminated Japanese message (code page 932), cut to fit outputSize without
//        splitting a double-byte character.
#pragma once
#include <windows.h>

enum LhaOrdinal : WORD {
  kLhaSetQuietModeOrdinal = 6,
  kLhaSetWaitCursorOrdinal = 8,
  kLhaRunCommandOrdinal = 301,
};

using LhaSetQuietModeFn = int(WINAPI*)(int on);
using LhaSetWaitCursorFn = int(WINAPI*)(int on);
using LhaRunCommandFn = int(WINAPI*)(HWND owner, LPCSTR commandLine, LPSTR output, DWORD outputSize);

// The entry point of one ordinal in a loaded library, as its function type; null when missing.
template <typename Fn>
Fn LhaEntryPoint(HMODULE library, LhaOrdinal ordinal) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal))));
}

// Work files: the library writes every file through a work file beside its target, of the pattern
// and by the rules of framework/work_file.h, which the program's own rewrites follow too. Before a
// command writes the first file into a folder, the library deletes the stale work files there.
