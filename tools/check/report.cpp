/*
 * Counts findings by severity, builds the place label for a plan line, and formats a finding or a
 * grouped number as text for output.
 */
#include "tools/check/report.h"

namespace check {

int Report::Count(Severity s) const
{
    int n = 0;
    for (const Finding& f : findings_)
        n += f.severity == s;
    return n;
}

std::string Report::Line(int number) { return "info.txt " + std::to_string(number) + " 行目"; }

std::string Format(const Finding& f)
{
    std::string line = f.severity == Severity::Error ? "エラー: " : "警告: ";
    if (!f.where.empty())
        line += f.where + ": ";
    return line + f.text;
}

std::string Grouped(unsigned long long n)
{
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it, so 1457664
        // gets commas before positions 1 and 4, giving 1,457,664.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

}   // namespace check
