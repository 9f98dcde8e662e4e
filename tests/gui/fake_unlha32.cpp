// A library with the archive library's name and ordinals, as another program may have put one into
// the system folder or the current folder: being loaded or called leaves a mark beside it (its own
// path + ".called", one line per event), and its command claims success without extracting anything.
#include <windows.h>

namespace {

HMODULE g_self = nullptr;

void Mark(const char* what)
{
    char path[MAX_PATH + 16];
    DWORD n = GetModuleFileNameA(g_self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    lstrcpyA(path + n, ".called");
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, what, lstrlenA(what), &written, nullptr);
    CloseHandle(file);
}

}   // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_self = instance;
        Mark("loaded\r\n");
    }
    return TRUE;
}

int WINAPI FakeSetQuietMode(int)
{
    Mark("6\r\n");
    return 0;
}

int WINAPI FakeSetWaitCursor(int)
{
    Mark("8\r\n");
    return 0;
}

int WINAPI FakeRunCommand(HWND, LPCSTR, LPSTR output, DWORD size)
{
    Mark("301\r\n");
    if (output && size)
        output[0] = '\0';
    return 0;
}

}   // extern "C"
