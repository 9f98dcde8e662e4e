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

// Work files. A file is written under a work name in its target's folder and renamed into place
// once it is complete, so a target never holds half a file; the program rewrites its own files the
// same way, under the same pattern. Every work file is named
// "~TVR" + one to four hexadecimal digits + ".TMP" (an 8.3 name, e.g. ~TVR01A3.TMP), and one left
// behind by a process that was killed is stale: before a command writes the first file into a
// folder, the library deletes the files of exactly this pattern in that folder. A work file in use
// is open without delete sharing, so another process's deletion of it fails.
constexpr char kLhaWorkFilePrefix[] = "~TVR";
constexpr char kLhaWorkFileSuffix[] = ".TMP";
constexpr int kLhaWorkFileMaxDigits = 4;

// Whether a file name (without its folder) follows the work file pattern. Letters may be in
// either case, as the file system does not tell them apart.
inline bool LhaIsWorkFileName(const char* name) {
  auto same = [](char a, char b) { return (a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) == b; };
  for (const char* p = kLhaWorkFilePrefix; *p; ++p, ++name)
    if (!same(*name, *p)) return false;
  int digits = 0;
  for (; digits < kLhaWorkFileMaxDigits; ++digits, ++name) {
    const char c = *name;
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) break;
  }
  if (digits == 0) return false;
  for (const char* p = kLhaWorkFileSuffix; *p; ++p, ++name)
    if (!same(*name, *p)) return false;
  return *name == '\0';
}
