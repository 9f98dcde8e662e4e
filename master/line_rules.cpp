// The two line rules of the material conversions. Positions are byte offsets into the line
// (its line end removed), whatever the text's encoding.
#include <cstring>

#include "master/master.h"

namespace {
// Record code "400400" at offset 0 and sub-code "000107" or "000111" at offset 6. A line shorter
// than 12 bytes has a shorter field, which matches nothing.
bool IsSelectedRecord(const char* line, size_t length)
{
    return length >= 12 && std::memcmp(line, "400400", 6) == 0 &&
        (std::memcmp(line + 6, "000107", 6) == 0 || std::memcmp(line + 6, "000111", 6) == 0);
}
}   // namespace

size_t ApplySizeRule(char* line, size_t length)
{
    // A selected record of 185 bytes is in the new layout already. One of at most 66 bytes has no
    // byte at offset 66 and is kept as it is.
    if (length > 66 && length != 185 && IsSelectedRecord(line, length)) {
        std::memmove(line + 66, line + 67, length - 67);
        return length - 1;
    }
    return length;
}

size_t ApplyTypeRule(char* line, size_t length)
{
    if (length > 13 && (line[13] == 'A' || line[13] == 'B'))
        line[13] = 'Z';
    return length;
}
