// Another program holding a file, for the tests of files in use: a Win32 console program that opens
// a file with the access and sharing it is given, optionally locks a byte range of it, says so on
// its output, and keeps it so for a while (or until it is ended).
//
//   holder PATH ACCESS SHARE MS [lock]
//
// ACCESS and SHARE are numbers as CreateFile takes them (0x80000000 for GENERIC_READ, 1 for
// FILE_SHARE_READ); MS is how long the file is held; lock also takes a byte-range lock (LockFile)
// on its first byte. Prints "held" (or "failed <error>") and a line end as soon as the file is
// open. Exit code 0: held for the whole time; 1: bad use or the file could not be opened.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::printf("usage: holder PATH ACCESS SHARE MS [lock]\n");
        return 1;
    }
    const DWORD access = std::strtoul(argv[2], nullptr, 0);
    const DWORD share = std::strtoul(argv[3], nullptr, 0);
    const DWORD ms = std::strtoul(argv[4], nullptr, 0);
    HANDLE file = CreateFileA(argv[1], access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE ||
        (argc > 5 && std::strcmp(argv[5], "lock") == 0 && !LockFile(file, 0, 0, 1, 0))) {
        std::printf("failed %lu\n", GetLastError());
        std::fflush(stdout);
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(ms);
    CloseHandle(file);
    return 0;
}
