// Formatting into a fixed buffer with the system's C runtime (msvcrt.dll). The C++ library's own
// printf family would bring its whole formatting engine into the programs on floppy disk 1.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdio>

// Writes the formatted text into `out` (room for `size` bytes, terminator included), always
// terminated, cut when it does not fit. The runtime's format rules apply: 64-bit numbers are
// "%I64u".
__attribute__((format(ms_printf, 3, 4))) inline void FormatText(char* out, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = _vsnprintf(out, size, format, args);
    va_end(args);
    if (written < 0 || static_cast<size_t>(written) >= size)
        out[size - 1] = '\0';
}
