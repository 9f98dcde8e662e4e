// Findings: one line each, an error (the update would fail or do the wrong thing) or a warning
// (suspicious), with the place they concern.
#pragma once
#include <string>
#include <vector>

namespace check {

enum class Severity { Error, Warning };

struct Finding {
    Severity severity;
    std::string where;   // "info.txt 45 行目", "ディスク 2 HELP.lzh"; empty: the medium as a whole
    std::string text;
};

class Report {
public:
    void Error(const std::string& where, const std::string& text) { add(Severity::Error, where, text); }
    void Warning(const std::string& where, const std::string& text) { add(Severity::Warning, where, text); }
    const std::vector<Finding>& Findings() const { return findings_; }
    int Count(Severity s) const;

    // A plan line as a place: "info.txt 45 行目".
    static std::string Line(int number);

private:
    void add(Severity s, const std::string& where, const std::string& text) { findings_.push_back({s, where, text}); }
    std::vector<Finding> findings_;
};

// "エラー: where: text" in the output's encoding (the parts are already in it).
std::string Format(const Finding& f);

// A number with thousands separators: 1,457,664.
std::string Grouped(unsigned long long n);

}   // namespace check
