// A settings (INI) file read as the Windows profile functions read it: sections and keys matched
// without regard to the case of ASCII letters, blanks around keys and values dropped, a value in
// matching quotes taken without them, the first section and key of a name winning. Bytes are
// Shift-JIS and pass through unchanged.
#pragma once
#include <string>
#include <vector>

namespace check {

class IniFile {
public:
    // From the file's bytes.
    explicit IniFile(const std::string& bytes);
    // The value, or `fallback` when the section or the key is missing.
    std::string Get(const std::string& section, const std::string& key, const std::string& fallback) const;
    bool Has(const std::string& section, const std::string& key) const;

private:
    struct Value {
        std::string section, key, value;
    };
    const Value* find(const std::string& section, const std::string& key) const;
    std::vector<Value> values_;
};

}   // namespace check
