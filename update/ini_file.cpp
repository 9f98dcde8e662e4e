/*
 * Reads the bytes of a settings file into an ordered list of section, key and value entries,
 * answers lookups on that list, and checks whether a rewritten file differs from its original only
 * by given stamps. The constructor walks the lines from TextModeLines, remembers the current
 * section and keeps each line that holds an '=' under a section header. Get and Has both go
 * through Find, which returns the first entry whose section and key names match with ASCII case
 * ignored. HoldsStamps uses those lookups for the stamped keys, then compares the remaining
 * entries of both files pair by pair.
 */
#include "update/ini_file.h"

#include "update/plan_file.h"
#include "framework/sjis_text.h"

namespace {

std::string Trimmed(const std::string& s)
{
    // Only spaces and tabs count as blanks, and a string of nothing but blanks gives an empty one;
    // for example, "  a b\t" gives a=2 and last=4, so substr(2, 3) is "a b".
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return std::string();
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// A value as the profile functions give it: without the blanks around it, and without matching quotes.
std::string ValueOf(const std::string& text)
{
    std::string value = Trimmed(text);
    // The quotes are dropped only when the first and last characters are the same quote and there
    // are at least two characters: 'x' becomes x, while "x' and a lone " stay as they are.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return value;
}

bool SameName(const std::string& a, const std::string& b) { return UpperAscii(a) == UpperAscii(b); }

// A stamp matches on its section and key names alone, whatever its value is.
bool IsStamped(const IniEntry& entry, const std::vector<IniEntry>& stamps)
{
    for (const IniEntry& stamp : stamps)
        if (SameName(entry.Section, stamp.Section) && SameName(entry.Key, stamp.Key))
            return true;
    return false;
}

std::vector<IniEntry> Unstamped(const IniFile& file, const std::vector<IniEntry>& stamps)
{
    std::vector<IniEntry> kept;
    for (const IniEntry& entry : file.Entries())
        if (!IsStamped(entry, stamps))
            kept.push_back(entry);
    return kept;
}

}   // namespace

IniFile::IniFile(const std::string& bytes)
{
    std::string section;
    bool inSection = false;
    for (const std::string& raw : TextModeLines(bytes)) {
        // TextModeLines already drops a CR that comes before an LF, so this strips a CR that is
        // still left, such as one that ends a final line with no LF.
        const std::string line = Trimmed(raw.size() && raw.back() == '\r' ? raw.substr(0, raw.size() - 1) : raw);
        if (!line.empty() && line[0] == '[') {
            const size_t close = line.find(']');
            // With no closing bracket, the rest of the line after '[' is the section name. Text
            // after ']' is ignored: "[ Sys ]x" gives close=5, then substr(1, 4) gives " Sys ",
            // which trims to "Sys".
            section = Trimmed(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            inSection = true;
            continue;
        }
        const size_t eq = line.find('=');
        // Lines before the first section header and lines without an '=' add nothing.
        if (!inSection || eq == std::string::npos)
            continue;
        // The key is the text before the first '=', so the value may hold further '=' signs: "a =
        // b=c" gives key "a" and value "b=c".
        entries_.push_back({section, Trimmed(line.substr(0, eq)), ValueOf(line.substr(eq + 1))});
    }
}

const IniEntry* IniFile::Find(const std::string& section, const std::string& key) const
{
    // The asked names are upper-cased once. The scan runs in file order, so a later duplicate of a
    // section and key is never returned.
    const std::string s = UpperAscii(section), k = UpperAscii(key);
    for (const IniEntry& entry : entries_)
        if (UpperAscii(entry.Section) == s && UpperAscii(entry.Key) == k)
            return &entry;
    return nullptr;
}

std::string IniFile::Get(const std::string& section, const std::string& key, const std::string& fallback) const
{
    const IniEntry* entry = Find(section, key);
    return entry ? entry->Value : fallback;
}

bool IniFile::Has(const std::string& section, const std::string& key) const { return Find(section, key) != nullptr; }

bool HoldsStamps(const IniFile& original, const IniFile& written, const std::vector<IniEntry>& stamps)
{
    for (const IniEntry& stamp : stamps)
        if (!written.Has(stamp.Section, stamp.Key) || written.Get(stamp.Section, stamp.Key, "") != ValueOf(stamp.Value))
            return false;
    // Stamped names are removed from both sides before the compare, so a stamp may add a key the
    // original lacked. Names are compared without ASCII case, but values must match exactly.
    const std::vector<IniEntry> before = Unstamped(original, stamps), after = Unstamped(written, stamps);
    if (before.size() != after.size())
        return false;
    for (size_t i = 0; i < before.size(); ++i)
        if (!SameName(before[i].Section, after[i].Section) || !SameName(before[i].Key, after[i].Key) ||
            before[i].Value != after[i].Value)
            return false;
    return true;
}
