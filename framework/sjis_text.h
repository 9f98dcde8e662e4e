// Shift-JIS (code page 932) texts and paths, walked character by character: the trail byte of a
// double-byte character may be a backslash (表 is 95 5C) or an ASCII letter (ツ is 83 63), so every
// split, search and upper-casing here takes a double-byte character whole. A lead byte counts as
// one only when a valid trail byte (40-7E, 80-FC) follows it; a lead byte without one is a
// character of its own (the archive core's rule, lha/names.h).
//
// Portable (no windows.h), header only: the program, the archive library and the medium checker
// (on Linux too) use the same functions, and each image keeps only those it calls.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "lha/names.h"

// True when the byte starts a double-byte character.
inline bool IsLeadByte(unsigned char c) { return lha::is_sjis_lead(c); }

// Length in bytes of the character that starts at s[i]: 2 for a lead byte with a valid trail byte
// after it, else 1.
inline size_t CharLength(const std::string& s, size_t i) { return lha::sjis_char_length(s, i); }

// Where the text's last character starts (0 for an empty text).
inline size_t LastCharStart(const std::string& s)
{
    size_t last = 0;
    for (size_t i = 0; i < s.size(); i += CharLength(s, i))
        last = i;
    return last;
}

// The text ends in a lead byte without its trail byte: a byte appended to it (a '\', say) would
// become that trail byte.
inline bool EndsInLoneLead(const std::string& s) { return !s.empty() && lha::is_lone_lead(s, LastCharStart(s)); }

// ASCII letters a-z become A-Z; double-byte characters are left as they are.
inline std::string UpperAscii(const std::string& s)
{
    std::string out = s;
    for (size_t i = 0; i < out.size(); i += CharLength(out, i))
        if (out[i] >= 'a' && out[i] <= 'z')
            out[i] = static_cast<char>(out[i] - 'a' + 'A');
    return out;
}

// Position of the first occurrence of needle at or after `from` that starts on a character
// boundary, or npos. An empty needle is found at `from`.
inline size_t FindText(const std::string& haystack, const std::string& needle, size_t from = 0)
{
    for (size_t i = from; i <= haystack.size(); i += CharLength(haystack, i)) {
        if (haystack.compare(i, needle.size(), needle) == 0)
            return i;
        if (i == haystack.size())
            break;
    }
    return std::string::npos;
}

// Replaces every occurrence of search by replacement, left to right; inserted text is never
// searched again. Occurrences start on character boundaries. Returns the text.
inline std::string& ReplaceAllInPlace(std::string& text, const std::string& search, const std::string& replacement)
{
    if (search.empty())
        return text;
    size_t pos = 0;
    while ((pos = FindText(text, search, pos)) != std::string::npos) {
        text.replace(pos, search.size(), replacement);
        pos += replacement.size();
    }
    return text;
}

// Position of the last '\' or '/' that is a character of its own, or npos.
inline size_t LastPathSeparator(const std::string& path)
{
    size_t last = std::string::npos;
    for (size_t i = 0; i < path.size(); i += CharLength(path, i))
        if (CharLength(path, i) == 1 && (path[i] == '\\' || path[i] == '/'))
            last = i;
    return last;
}

// The text's last character is a separator ('\' or '/').
inline bool EndsWithSeparator(const std::string& path)
{
    return !path.empty() && LastPathSeparator(path) == path.size() - 1;
}

// A folder path ending in a separator: one is added when it has none (an empty path stays empty).
inline std::string AsFolder(const std::string& path)
{
    return path.empty() || EndsWithSeparator(path) ? path : path + "\\";
}

// The components of a path, split at its separators; empty ones dropped.
inline std::vector<std::string> PathComponents(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i < path.size();) {
        const size_t n = CharLength(path, i);
        if (n == 1 && (path[i] == '\\' || path[i] == '/')) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part.append(path, i, n);
        }
        i += n;
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// The path begins with a drive letter and its colon ("C:", "a:\x").
inline bool HasDrivePrefix(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':' && !IsLeadByte(static_cast<unsigned char>(path[0]));
}

// The name after the last separator (and after a drive's colon): "表.TXT" of "A:\ソ\表.TXT" and of
// "A:表.TXT".
inline std::string FileNameOf(const std::string& path)
{
    const size_t sep = LastPathSeparator(path);
    if (sep != std::string::npos)
        return path.substr(sep + 1);
    return HasDrivePrefix(path) ? path.substr(2) : path;
}

// That name without its extension ('.' is never the trail byte of a double-byte character).
inline std::string FileTitleOf(const std::string& path)
{
    const std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The folder part of a path, separator (or drive colon) included; "" for a bare name.
inline std::string FolderOf(const std::string& path) { return path.substr(0, path.size() - FileNameOf(path).size()); }

// Root of the drive that a folder path lies on ("A:\" for "A:" or "A:\upd\", "\\srv\share\" for a
// network path), empty when the path names no drive.
inline std::string DriveRootOf(const std::string& folder)
{
    if (HasDrivePrefix(folder))
        return folder.substr(0, 2) + "\\";
    if (folder.size() > 2 && (folder[0] == '\\' || folder[0] == '/') && folder[1] == folder[0]) {
        // \\server\share\ : the root is the first two components after the leading pair.
        int seps = 0;
        for (size_t i = 2; i < folder.size(); i += CharLength(folder, i))
            if ((folder[i] == '\\' || folder[i] == '/') && ++seps == 2)
                return folder.substr(0, i + 1);
        return folder + "\\";
    }
    return std::string();
}

// The path with every run of separators after its start made one ("C:\SYS\\bin\" becomes
// "C:\SYS\bin\"); a network path keeps its leading pair.
inline std::string SingleSeparators(const std::string& path)
{
    auto separator = [&](size_t i) { return CharLength(path, i) == 1 && (path[i] == '\\' || path[i] == '/'); };
    const size_t kept = path.size() >= 2 && separator(0) && separator(1) ? 2 : 0;
    std::string single = path.substr(0, kept);
    bool afterSeparator = false;
    for (size_t i = kept; i < path.size(); i += CharLength(path, i)) {
        const bool isSeparator = separator(i);
        if (!isSeparator || !afterSeparator)
            single.append(path, i, CharLength(path, i));
        afterSeparator = isSeparator;
    }
    return single;
}

// Offset of the first byte that is not strict Shift-JIS (code page 932), or npos.
inline size_t FirstInvalidSjis(const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (IsLeadByte(c)) {
            if (CharLength(bytes, i) != 2)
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
