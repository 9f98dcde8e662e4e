// The interface of UNLHA32.dll, written once for the library, the program that loads it and the
// tests. Callers take the entry points by ordinal only:
//
//   6    int WINAPI LhaSetQuietMode(int on)
//        Nonzero: the library never shows a window of its own, as if every command carried -m.
//        Zero (the default): a failed command without -m also shows its message in a message box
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
Fn LhaEntryPoint(HMODULE library, LhaOrdinal ordinal)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal))));
}

// Work files. The library writes each member to a work file beside its target and renames it into
// place; the program rewrites its own files the same way. Every such work file is named
// kWorkFilePrefix + 1 to 4 hex digits + kWorkFileSuffix ("~TVR01A3.TMP"), so that one left behind
// by a killed process is recognised and removed by a later run in the folders it writes to.
constexpr char kWorkFilePrefix[] = "~TVR";
constexpr char kWorkFileSuffix[] = ".TMP";

// True when a file name (without folder) has the work-file pattern, whatever its case.
inline bool IsWorkFileName(const char* name)
{
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    const size_t prefix = sizeof kWorkFilePrefix - 1, suffix = sizeof kWorkFileSuffix - 1;
    size_t n = 0;
    while (name[n])
        ++n;
    if (n < prefix + 1 + suffix || n > prefix + 4 + suffix)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const char c = upper(name[i]);
        const bool ok = i < prefix ? c == kWorkFilePrefix[i]
                        : i >= n - suffix ? c == kWorkFileSuffix[i - (n - suffix)]
                                          : isHex(c);
        if (!ok)
            return false;
    }
    return true;
}
