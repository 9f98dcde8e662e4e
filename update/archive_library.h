// The archive library UNLHA32.dll as the update run takes it: loaded when the run needs it, from the
// program's own folder, and its entry points by ordinal only (unlha32/unlha32_api.h).
#pragma once
#include <windows.h>

#include <string>

#include "framework/app.h"
#include "framework/handle.h"
#include "framework/sjis_text.h"
#include "unlha32/unlha32_api.h"

class ArchiveLibrary {
public:
    // Loads the library from the program's own folder, by its full path: never one of that name
    // from the system folders, the current folder or PATH. Usable() tells whether it came.
    void Load()
    {
        const std::string path = FolderOf(ProgramPath()) + "UNLHA32.dll";
        module_.reset(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
        if (module_) {
            SetQuietMode = LhaEntryPoint<LhaSetQuietModeFn>(module_.get(), kLhaSetQuietModeOrdinal);
            SetWaitCursor = LhaEntryPoint<LhaSetWaitCursorFn>(module_.get(), kLhaSetWaitCursorOrdinal);
            RunCommand = LhaEntryPoint<LhaRunCommandFn>(module_.get(), kLhaRunCommandOrdinal);
        }
    }
    bool Usable() const { return SetQuietMode && SetWaitCursor && RunCommand; }

    LhaSetQuietModeFn SetQuietMode = nullptr;
    LhaSetWaitCursorFn SetWaitCursor = nullptr;
    LhaRunCommandFn RunCommand = nullptr;

private:
    UniqueModule module_;
};
