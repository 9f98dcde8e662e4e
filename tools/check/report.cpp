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
    std::string digits = std::to_string(n);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), ",");
    return digits;
}

}   // namespace check
