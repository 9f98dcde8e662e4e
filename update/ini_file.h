// A settings (INI) file read from its bytes as the Windows profile functions read it: sections and
// keys matched without regard to the case of ASCII letters, blanks around keys and values dropped,
// a value in matching quotes taken without them, the first section and key of a name winning.
// Bytes are Shift-JIS and pass through unchanged. Portable (no windows.h): the update run checks
// its stamps with it, and the medium checker's dry run reads the installed system with it.
#pragma once
#include <string>
#include <vector>

// One key of a section, as written in the file (the value without blanks around it or its quotes).
struct IniEntry {
    std::string Section;
    std::string Key;
    std::string Value;
};

class IniFile {
public:
    // From the file's bytes.
    explicit IniFile(const std::string& bytes);
    // The value, or fallback when the section or the key is missing.
    std::string Get(const std::string& section, const std::string& key, const std::string& fallback) const;
    bool Has(const std::string& section, const std::string& key) const;
    // Every key of every section, in file order (duplicates too).
    const std::vector<IniEntry>& Entries() const { return entries_; }

private:
    const IniEntry* Find(const std::string& section, const std::string& key) const;
    std::vector<IniEntry> entries_;
};

// True when written is original with the stamps applied and nothing else changed: each stamped key
// reads its new value, and every other key of the original is there, in the same order and with the
// same value, with no key added or lost. A settings file cut short, or a stamp that did not land,
// gives false.
bool HoldsStamps(const IniFile& original, const IniFile& written, const std::vector<IniEntry>& stamps);
