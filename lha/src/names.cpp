/*
 * Checks the names of archive members before they become paths. normalise_separators turns every
 * single-byte '\\', '/' and 0xFF into '/'. safe_components then splits on '/' alone, so
 * unconverted backslashes would reach check_component and be refused. Each component is refused if
 * it is empty, is "..", holds a control or reserved character or a lone lead byte, ends in a dot
 * or space, or names a device.
 */
#include "lha/names.h"

#include <cctype>

namespace lha {

std::string normalise_separators(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  // Steps by whole characters, so a second byte inside a two-byte character is never taken for a
  // separator, because only n == 1 converts.
  for (size_t i = 0, n; i < name.size(); i += n) {
    n = sjis_char_length(name, i);
    uint8_t c = static_cast<uint8_t>(name[i]);
    if (n == 1 && (c == '\\' || c == '/' || c == 0xFF))
      out += '/';
    else
      out.append(name, i, n);  // a lone lead byte stays as it is, for check_component to refuse
  }
  return out;
}

const char* name_problem_text(NameProblem p) {
  switch (p) {
    case NameProblem::None: return "ok";
    case NameProblem::Empty: return "empty name";
    case NameProblem::ParentReference: return "name refers to a parent folder";
    case NameProblem::DeviceName: return "name of a device";
    case NameProblem::BadCharacter: return "character not allowed in a file name";
    case NameProblem::TrailingDotOrSpace: return "name ends with a dot or a space";
  }
  return "bad name";
}

namespace {

bool is_device(const std::string& component) {
  // Only the text before the first dot counts, upper-cased and without trailing spaces, so
  // "con.txt" and "Aux " are both devices.
  std::string base;
  for (char ch : component) {
    if (ch == '.') break;
    base += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* d : fixed)
    if (base == d) return true;
  // COM0 to COM9 and LPT0 to LPT9, in any case.
  if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '0' &&
      base[3] <= '9')
    return true;
  return false;
}

}  // namespace

NameProblem check_component(const std::string& component) {
  if (component.empty() || component == ".") return NameProblem::Empty;
  if (component == "..") return NameProblem::ParentReference;
  for (size_t i = 0, n; i < component.size(); i += n) {
    n = sjis_char_length(component, i);
    if (n == 2) continue;
    // A lead byte without its second byte would pair, on a Japanese Windows, with whatever
    // follows it once the path is joined (a '\\' separator) or be dropped at the end.
    if (is_lone_lead(component, i)) return NameProblem::BadCharacter;
    uint8_t c = static_cast<uint8_t>(component[i]);
    if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*' ||
        c == '/' || c == '\\')
      return NameProblem::BadCharacter;
  }
  char last = component.back();
  if (last == '.' || last == ' ') return NameProblem::TrailingDotOrSpace;
  if (is_device(component)) return NameProblem::DeviceName;
  return NameProblem::None;
}

NameProblem safe_components(const std::string& path, std::vector<std::string>& components) {
  components.clear();
  size_t start = 0;
  bool first = true;
  // The "<=" also reads the empty part after a final '/', for example "a/" gives "a" and "", and
  // the empty part is then skipped.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    start = end + 1;
    // A drive prefix ("C:" or "C:name") at the front is dropped like a root.
    if (first && part.size() >= 2 && part[1] == ':' && std::isalpha(static_cast<unsigned char>(part[0])))
      part.erase(0, 2);
    first = false;
    if (part.empty() || part == ".") continue;
    NameProblem p = check_component(part);
    if (p != NameProblem::None) return p;
    components.push_back(part);
  }
  // A path made only of separators, "." parts or a bare drive prefix has no components and is
  // Empty.
  return components.empty() ? NameProblem::Empty : NameProblem::None;
}

}  // namespace lha
