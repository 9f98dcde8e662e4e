// Text-mode rewriting of one master file at a time, in large blocks.
#include "master/master_text.h"

#include <emmintrin.h>

#include <cstring>
#include <exception>

namespace {
constexpr size_t kBlock = MasterTextRewriter::kBlock;
// The output of a block is at most twice its input + 2 (LF alone becomes CR LF, a last line gets
// CR LF); a little more room than that.
constexpr size_t kSlack = 64;

bool WriteAll(HANDLE file, const char* p, size_t left)
{
    while (left > 0) {
        DWORD part = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(file, p, part, &written, nullptr) || written == 0)
            return false;
        p += written;
        left -= written;
    }
    return true;
}

inline bool EndsLine(char c) { return c == '\n' || c == '\x1a'; }
}   // namespace

const char* CopyLinePortable(const char* p, const char* end, char* out)
{
    for (; p < end; ++p, ++out) {
        if (EndsLine(*p))
            return p;
        *out = *p;
    }
    return end;
}

// 16 bytes at a time: store them, then look for LF or Ctrl-Z among them. The stack is realigned
// on entry: 32-bit Windows keeps it aligned to 4 bytes only.
__attribute__((target("sse2"), force_align_arg_pointer)) const char* CopyLineSse2(const char* p, const char* end,
                                                                                  char* out)
{
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i ctrlZ = _mm_set1_epi8('\x1a');
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
        int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, ctrlZ)));
        if (hits != 0)
            return p + __builtin_ctz(static_cast<unsigned>(hits));
        p += 16;
        out += 16;
    }
    return CopyLinePortable(p, end, out);
}

bool SseLineCopyAvailable() { return IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE; }

MasterTextRewriter::MasterTextRewriter(bool useSse2)
    : copyLine_(useSse2 && SseLineCopyAvailable() ? CopyLineSse2 : CopyLinePortable)
{}

bool MasterTextRewriter::Rewrite(HANDLE in, HANDLE out, LineRule rule)
{
    // Memory that cannot be had (a line of hundreds of megabytes) fails this file, nothing more.
    try {
        if (input_.empty()) {
            input_.resize(kBlock);
            output_.resize(2 * kBlock + kSlack);
        }
        return RewriteBlocks(in, out, rule);
    } catch (const std::exception&) {
        return false;
    }
}

bool MasterTextRewriter::RewriteBlocks(HANDLE in, HANDLE out, LineRule rule)
{
    size_t have = 0;   // bytes in input_: the carried unfinished line (no LF, no Ctrl-Z), then new input
    for (;;) {
        if (have == input_.size()) {   // one line fills the whole buffer
            input_.resize(input_.size() * 2);
            output_.resize(2 * input_.size() + kSlack);
        }
        DWORD got = 0;
        if (!ReadFile(in, input_.data() + have, static_cast<DWORD>(input_.size() - have), &got, nullptr))
            return false;
        const bool atEnd = got == 0;
        have += got;

        // Each line is copied to the output as it is scanned, then put right in place there:
        // the CR of CR LF dropped, the rule applied, CR LF appended. The output of a line is never
        // longer than its input + 1 (LF alone becomes CR LF), so twice the input always fits.
        const char* line = input_.data();
        const char* const end = line + have;
        char* w = output_.data();
        for (;;) {
            const char* stop = copyLine_(line, end, w);
            size_t length = static_cast<size_t>(stop - line);
            if (stop == end && !atEnd)
                break;   // unfinished: carried into the next block
            if (stop == end || *stop == '\x1a') {
                // The end of the input: a last line without a line end is still a line.
                if (length > 0) {
                    w += rule(w, length);
                    *w++ = '\r';
                    *w++ = '\n';
                }
                return WriteAll(out, output_.data(), static_cast<size_t>(w - output_.data()));
            }
            if (length > 0 && stop[-1] == '\r')
                --length;
            w += rule(w, length);
            *w++ = '\r';
            *w++ = '\n';
            line = stop + 1;
        }
        if (!WriteAll(out, output_.data(), static_cast<size_t>(w - output_.data())))
            return false;
        have = static_cast<size_t>(end - line);
        std::memmove(input_.data(), line, have);
    }
}
