// Shift-JIS texts of the plan and the medium, walked character by character as the program walks
// them: a double-byte character's second byte may be a backslash or an ASCII letter.
#pragma once
#include <string>
#include <vector>

namespace check {

// The text's last character is '\' or '/'.
bool EndsWithSeparator(const std::string& sjis);
// The components of a relative path, split at '\' and '/' characters; empty ones dropped.
std::vector<std::string> PathComponents(const std::string& sjis);
// The name after the last separator (and after a drive's colon).
std::string FileNameOf(const std::string& sjis);
// That name without its extension.
std::string FileTitleOf(const std::string& sjis);
// Position of needle in haystack starting on a character boundary, or npos.
size_t FindWhole(const std::string& haystack, const std::string& needle);
// Every occurrence of search replaced, left to right, never searching inserted text.
std::string ReplaceAll(std::string text, const std::string& search, const std::string& replacement);
// Offset of the first byte that is not strict Shift-JIS (code page 932), or npos.
size_t FirstInvalidSjis(const std::string& bytes);
// Valid UTF-8 that holds at least one multi-byte character.
bool LooksLikeUtf8(const std::string& bytes);
// ASCII letters upper-cased, in a UTF-8 or a Shift-JIS text alike.
std::string UpperAscii(const std::string& s);
// A number with thousands separators: 1,457,664.
std::string Grouped(unsigned long long n);

}   // namespace check
