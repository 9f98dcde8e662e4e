#include "framework/mbstring.h"

#include <windows.h>

bool IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }

size_t CharLength(const std::string& s, size_t i)
{
    if (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() && s[i + 1] != '\0')
        return 2;
    return 1;
}

std::string UpperAscii(const std::string& s)
{
    std::string out = s;
    for (size_t i = 0; i < out.size();) {
        size_t n = CharLength(out, i);
        if (n == 1 && out[i] >= 'a' && out[i] <= 'z')
            out[i] = static_cast<char>(out[i] - 'a' + 'A');
        i += n;
    }
    return out;
}

size_t FindText(const std::string& haystack, const std::string& needle, size_t from)
{
    for (size_t i = from; i <= haystack.size();) {
        if (haystack.compare(i, needle.size(), needle) == 0)
            return i;
        if (i == haystack.size())
            break;
        i += CharLength(haystack, i);
    }
    return std::string::npos;
}

size_t LastPathSeparator(const std::string& path)
{
    size_t last = std::string::npos;
    for (size_t i = 0; i < path.size();) {
        size_t n = CharLength(path, i);
        if (n == 1 && (path[i] == '\\' || path[i] == '/'))
            last = i;
        i += n;
    }
    return last;
}
