/*
 * Parses INI bytes once, in the constructor, into a flat list of section, key and value triples,
 * with section and key names upper-cased for ASCII letters. Lookups scan that list in file order,
 * so the earliest duplicate wins. Get and Has both go through find, which upper-cases its
 * arguments the same way before comparing.
 */
#include "tools/check/ini_file.h"

#include "app/plan_file.h"

namespace check {

namespace {
// Only spaces and tabs are trimmed; an all-blank string gives "".
std::string Trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return std::string();
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}
}   // namespace

IniFile::IniFile(const std::string& bytes)
{
    std::string section;
    bool inSection = false;
    for (const std::string& raw : TextModeLines(bytes)) {
        // A trailing CR is dropped before trimming, so CR LF lines read like LF lines.
        std::string line = Trimmed(raw.size() && raw.back() == '\r' ? raw.substr(0, raw.size() - 1) : raw);
        if (!line.empty() && line[0] == '[') {
            const size_t close = line.find(']');
            // A '[' line without ']' takes the rest of the line as the name; "[ Setup ]" gives
            // "SETUP".
            section =
                UpperAsciiSjis(Trimmed(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            inSection = true;
            continue;
        }
        const size_t eq = line.find('=');
        // Lines before the first section and lines without '=' are skipped.
        if (!inSection || eq == std::string::npos)
            continue;
        std::string value = Trimmed(line.substr(eq + 1));
        // Quotes are removed only when the first and last characters are the same quote: 'abc'
        // gives abc, while a value opening with ' and closing with " keeps both.
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        // Duplicates are all stored; find returns the earliest.
        values_.push_back({section, UpperAsciiSjis(Trimmed(line.substr(0, eq))), value});
    }
}

const IniFile::Value* IniFile::find(const std::string& section, const std::string& key) const
{
    const std::string s = UpperAsciiSjis(section), k = UpperAsciiSjis(key);
    for (const Value& v : values_)
        if (v.section == s && v.key == k)
            return &v;
    return nullptr;
}

std::string IniFile::Get(const std::string& section, const std::string& key, const std::string& fallback) const
{
    const Value* v = find(section, key);
    return v ? v->value : fallback;
}

bool IniFile::Has(const std::string& section, const std::string& key) const { return find(section, key) != nullptr; }

}   // namespace check
