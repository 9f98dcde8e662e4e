// Huffman codes for the compressor: code lengths from frequencies, limited to the 16 bits the
// format allows, and the canonical codes the decoders derive from those lengths (shorter codes
// first, codes of one length in symbol order).
#pragma once
#include <cstdint>

namespace lha {
namespace detail {

constexpr int kMaxCodeLength = 16;

// Fills len[0..n) with the code lengths for `freq` (0: symbol unused), none above `limit`.
// Returns the number of symbols used. With fewer than two every length is 0: the format sends
// such a code as the symbol alone.
int make_code_lengths(const uint32_t* freq, int n, int limit, uint8_t* len);

// The canonical codes for the lengths len[0..n) (a complete or incomplete code).
void make_codes(const uint8_t* len, int n, uint16_t* code);

}  // namespace detail
}  // namespace lha
