// Member names: separators, and the checks that keep extraction inside its destination.
// Names are byte strings; Japanese archivers store Shift-JIS, whose second bytes include '\'
// and '|', so every scan walks double-byte characters as one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lha {

inline bool is_sjis_lead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
inline bool is_sjis_trail(uint8_t c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// Length of the character at s[i]: 2 for a lead byte followed by a valid trail byte, else 1.
// A lead byte without a valid trail byte is a character of its own (is_lone_lead tells it apart).
inline size_t sjis_char_length(const std::string& s, size_t i) {
  return is_sjis_lead(static_cast<uint8_t>(s[i])) && i + 1 < s.size() && is_sjis_trail(static_cast<uint8_t>(s[i + 1]))
             ? 2
             : 1;
}
inline bool is_lone_lead(const std::string& s, size_t i) {
  return is_sjis_lead(static_cast<uint8_t>(s[i])) && sjis_char_length(s, i) == 1;
}

// Turns every separator ('\' that is not the second byte of a double-byte character, '/',
// 0xFF) into '/'.
std::string normalise_separators(const std::string& name);

// The name the `e` command writes a member under: the last component of its normalised path
// ('/' separators; '/' is never the second byte of a double-byte character). Empty for a path
// that ends in a separator.
inline std::string member_file_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

enum class NameProblem {
  None,
  Empty,            // nothing left once roots, drives and "." are dropped
  ParentReference,  // a ".." component
  DeviceName,       // CON, NUL, COM1, LPT1... with or without an extension
  BadCharacter,     // control characters or < > : " | ? *
  TrailingDotOrSpace,
};

const char* name_problem_text(NameProblem p);

// Checks one component (no separators in it).
NameProblem check_component(const std::string& component);

// Splits a normalised path ('/' separators) into components that are safe to create below a
// destination folder. A leading root, a drive prefix ("C:"), empty and "." components are
// dropped; anything that could reach outside the destination or name a device is refused.
NameProblem safe_components(const std::string& path, std::vector<std::string>& components);

}  // namespace lha
