// Byte strings in the ANSI code page (Shift-JIS on Japanese Windows). A double-byte character's
// trail byte may be a backslash or an ASCII letter, so everything here walks whole characters.
#pragma once
#include <string>

// True when the byte starts a double-byte character in the ANSI code page.
bool IsLeadByte(unsigned char c);

// Length in bytes of the character that starts at s[i] (1 or 2; 1 at a lone lead byte at the end).
size_t CharLength(const std::string& s, size_t i);

// ASCII letters a-z become A-Z; double-byte characters are left as they are.
std::string UpperAscii(const std::string& s);

// Position of the first occurrence of needle that starts on a character boundary, or npos.
// An empty needle is found at 0.
size_t FindText(const std::string& haystack, const std::string& needle, size_t from = 0);

// Position of the last '\\' or '/' that is a character of its own (not a trail byte), or npos.
size_t LastPathSeparator(const std::string& path);
