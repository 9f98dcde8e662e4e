// The replacing rename that puts a finished work file in a file's place, the same for every rewrite
// of the program and of its archive library (header only: the library uses it too).
#pragma once
#include <windows.h>

#include <string>

// Attributes that keep Windows from replacing a file by a rename (read-only), or that the new file
// is not to inherit from the old one (hidden, system).
constexpr DWORD kReplaceProtectAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// A rename refused because another program has the target open is tried this many times, this far
// apart: a virus scanner or the search indexer holds a freshly written file for a moment only.
constexpr int kReplaceAttempts = 11;
constexpr DWORD kReplaceRetryMs = 100;

// Renames work over target with one MoveFileEx (REPLACE_EXISTING | WRITE_THROUGH). Read-only,
// hidden and system are cleared on the target first and put back when the rename fails in the end;
// a rename refused with a sharing violation or access denied is tried again for about a second.
// keepAttributes: the new file gets the attributes the target had (a settings file stays as the
// user set it); otherwise it keeps the work file's. On failure GetLastError() is the rename's error.
inline bool ReplaceByRename(const std::string& work, const std::string& target, bool keepAttributes = false)
{
    const DWORD old = GetFileAttributesA(target.c_str());
    const bool exists = old != INVALID_FILE_ATTRIBUTES && !(old & FILE_ATTRIBUTE_DIRECTORY);
    const bool unprotect = exists && (old & kReplaceProtectAttributes);
    if (unprotect)
        SetFileAttributesA(target.c_str(), old & ~kReplaceProtectAttributes);
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExA(work.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            if (exists && keepAttributes)
                SetFileAttributesA(target.c_str(), old);
            return true;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt == kReplaceAttempts) {
            if (unprotect)
                SetFileAttributesA(target.c_str(), old);
            SetLastError(error);
            return false;
        }
        Sleep(kReplaceRetryMs);
    }
}
