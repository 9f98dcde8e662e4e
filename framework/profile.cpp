#include "framework/profile.h"

#include <windows.h>

#include <vector>

std::string ReadProfileText(const std::string& path, const char* section, const char* key, const char* defaultText)
{
    // The profile function cuts a value that does not fit and returns size - 1; grow until it fits.
    // The buffer is zeroed each time: a cut inside a double-byte character leaves a byte unwritten.
    for (DWORD size = 256;; size *= 2) {
        std::vector<char> buf(size, '\0');
        DWORD n = GetPrivateProfileStringA(section, key, defaultText, buf.data(), size, path.c_str());
        if (n < size - 1 || size >= (1u << 24))
            return std::string(buf.data(), n);
    }
}
