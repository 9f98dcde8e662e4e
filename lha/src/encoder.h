// The compressor's parts: the parser that turns bytes into literals and matches (lz_parse.cpp)
// and the block coder that sends them with Huffman codes (lh_encode.cpp, which also drives
// both).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lha/entry.h"

namespace lha {
namespace detail {

constexpr int kNC = 510;  // literals 0-255 and lengths 3-256
constexpr int kMaxNP = 17;
constexpr int kMinMatch = 3, kMaxMatch = 256;

struct EncodeFormat {
  Method method;
  int window_bits;  // matches reach back up to 2^window_bits bytes
  int np;           // position codes
  int pbits;        // bits of the position code count
  int chain4;       // positions tried on the 4-byte and on the 6-byte hash chains
  int chain6;
};

// One coded symbol: c < 256 a literal; else a match of c - 253 bytes at distance d + 1.
struct Symbol {
  uint16_t c, d;
};

inline int bit_length(uint32_t v) {
#if defined(__GNUC__) || defined(__clang__)
  return v == 0 ? 0 : 32 - __builtin_clz(v);
#else
  int n = 0;
  for (; v; v >>= 1) ++n;
  return n;
#endif
}

// The position code of a distance - 1: 0 for 0, else its bit length (the bits below the
// leading one follow the code).
inline int position_code(uint32_t d) { return bit_length(d); }

// Parses one piece of the input on its own: its symbols depend only on the piece and the
// window of bytes before it, so pieces can be parsed in any order, side by side, and the
// result is the same.
class Parser {
 public:
  explicit Parser(const EncodeFormat& f);
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // Parses data[begin, end) into `out` (which it clears first). data[history, begin) are the
  // bytes before the piece (at most the window), and data must be readable for 8 bytes past
  // `end`. Positions below 1 are never used, so `history` must be at least 1.
  void parse(const uint8_t* data, size_t history, size_t begin, size_t end, std::vector<Symbol>& out);

 private:
  struct State;
  State* s_;
};

}  // namespace detail
}  // namespace lha
