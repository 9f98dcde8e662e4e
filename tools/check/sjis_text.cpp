/*
 * Shift-JIS helpers that step through text one character at a time with lha::sjis_char_length, so
 * separators and matches are recognised only at a character start and never inside a double-byte
 * character. EndsWithSeparator, PathComponents and FileNameOf share IsSeparatorAt; FileTitleOf
 * builds on FileNameOf, and ReplaceAll on FindWhole. The rest work byte by byte: a strict code
 * page 932 check, a UTF-8 test, ASCII upper-casing and digit grouping.
 */
#include "tools/check/sjis_text.h"

#include <cstdint>

#include "lha/names.h"

namespace check {

namespace {
// Requiring a one-byte character keeps a double-byte character whose second byte equals a
// backslash from counting.
bool IsSeparatorAt(const std::string& s, size_t i, size_t n) { return n == 1 && (s[i] == '\\' || s[i] == '/'); }
}   // namespace

bool EndsWithSeparator(const std::string& sjis)
{
    bool last = false;
    for (size_t i = 0; i < sjis.size();) {
        const size_t n = lha::sjis_char_length(sjis, i);
        last = IsSeparatorAt(sjis, i, n);
        i += n;
    }
    return last;
}

std::vector<std::string> PathComponents(const std::string& sjis)
{
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i < sjis.size();) {
        const size_t n = lha::sjis_char_length(sjis, i);
        if (IsSeparatorAt(sjis, i, n)) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part.append(sjis, i, n);
        }
        i += n;
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

std::string FileNameOf(const std::string& sjis)
{
    size_t start = 0;
    for (size_t i = 0; i < sjis.size();) {
        const size_t n = lha::sjis_char_length(sjis, i);
        // Besides separators, a single-byte colon at byte 1 starts the name, so "C:NAME.TXT" gives
        // "NAME.TXT"; a colon elsewhere stays in the name.
        if (IsSeparatorAt(sjis, i, n) || (i == 1 && n == 1 && sjis[1] == ':'))
            start = i + 1;
        i += n;
    }
    return sjis.substr(start);
}

std::string FileTitleOf(const std::string& sjis)
{
    const std::string name = FileNameOf(sjis);
    const size_t dot = name.rfind('.');   // '.' is never the second byte of a double-byte character
    return dot == std::string::npos ? name : name.substr(0, dot);
}

size_t FindWhole(const std::string& haystack, const std::string& needle)
{
    // The bound includes the end so that an empty needle can match, which it does at 0 at once; a
    // match never starts on a second byte.
    for (size_t i = 0; i <= haystack.size();) {
        if (haystack.compare(i, needle.size(), needle) == 0)
            return i;
        if (i == haystack.size())
            break;
        i += lha::sjis_char_length(haystack, i);
    }
    return std::string::npos;
}

std::string ReplaceAll(std::string text, const std::string& search, const std::string& replacement)
{
    if (search.empty())
        return text;
    std::string out;
    size_t pos;
    while ((pos = FindWhole(text, search)) != std::string::npos) {
        out += text.substr(0, pos) + replacement;
        // Consumed text is erased, so replacements are never searched: ReplaceAll("aaa", "aa",
        // "b") matches at 0, keeps "a" and returns "ba".
        text.erase(0, pos + search.size());
    }
    return out + text;
}

size_t FirstInvalidSjis(const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t c = static_cast<uint8_t>(bytes[i]);
        if (lha::is_sjis_lead(c)) {
            if (i + 1 >= bytes.size() || !lha::is_sjis_trail(static_cast<uint8_t>(bytes[i + 1])))
                return i;
            i += 2;
        } else if (c == 0x80 || c == 0xA0 || c >= 0xFD) {
            return i;
        } else {
            ++i;
        }
    }
    return std::string::npos;
}

bool LooksLikeUtf8(const std::string& bytes)
{
    bool multi = false;
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t c = static_cast<uint8_t>(bytes[i]);
        size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || (n == 2 && c < 0xC2) || i + n > bytes.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<uint8_t>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        multi = multi || n > 1;
        i += n;
    }
    return multi;
}

std::string UpperAscii(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string Grouped(unsigned long long n)
{
    std::string digits = std::to_string(n);
    // Inserts from the right every three digits: 1457664 becomes 1457,664 and then 1,457,664.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), ",");
    return digits;
}

}   // namespace check
