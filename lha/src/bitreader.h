// Bit input for the decoders: the member's compressed bytes, read from the source in chunks and
// served most significant bit first through a buffer of the machine word's width (a 64-bit
// buffer on a 32-bit target makes every shift a pair of instructions or a call).
//
// The invariant every path keeps, whatever the word size: outside a refill the buffer holds
// count_ bits, 0 <= count_ <= kWordBits - 1, at its top, and they are the bits just before p_
// (bits below them, if any, are the stream's next bits or zeros). A refill leaves at least
// kRefillBits. So a shift by count_ (the refill's) is never a shift by the word's width, and a
// code of no bits (a block of one symbol) may follow any refill without breaking it.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "lha/error.h"
#include "lha/io.h"

namespace lha {
namespace detail {

// LHA_BIT_WORD_32 forces the 32-bit buffer on a 64-bit host, so that its tests run natively.
#if defined(LHA_BIT_WORD_32)
using BitWord = uint32_t;
#else
using BitWord = std::conditional_t<(UINTPTR_MAX > 0xFFFFFFFFu), uint64_t, uint32_t>;
#endif
constexpr int kWordBits = static_cast<int>(sizeof(BitWord) * 8);
// Bits buffered at least after a refill: 56 with a 64-bit word, 24 with a 32-bit one.
constexpr int kRefillBits = kWordBits - 8;

// Bytes of compressed data read from the source at a time. The fuzz and sanitizer builds set a
// small chunk, so that short inputs cross many chunk boundaries.
#if defined(LHA_INPUT_CHUNK)
constexpr size_t kInputChunk = LHA_INPUT_CHUNK;
#else
constexpr size_t kInputChunk = 64 * 1024;
#endif
static_assert(kInputChunk >= 1, "an input chunk holds at least a byte");

// The machine word at p, first byte most significant.
inline BitWord load_be(const uint8_t* p) {
  BitWord v;
  std::memcpy(&v, p, sizeof v);
#if defined(__GNUC__) || defined(__clang__)
  if constexpr (sizeof v == 8)
    return static_cast<BitWord>(__builtin_bswap64(v));
  else
    return static_cast<BitWord>(__builtin_bswap32(static_cast<uint32_t>(v)));
#else
  BitWord r = 0;
  for (size_t i = 0; i < sizeof v; ++i) r = r << 8 | p[i];
  return r;
#endif
}

class BitReader {
 public:
  BitReader(Source& src, uint64_t offset, uint64_t size)
      : src_(src), next_offset_(offset), left_(size), buffer_(kChunk) {}

  // Makes at least kRefillBits bits available. Past the end of the data, zero bits are
  // supplied and counted, so that overrun() can tell a stream that needed more than it had.
  void refill() {
    assert(count_ >= 0 && count_ < kWordBits);
    if (count_ > kRefillBits) return;
    if (end_ - p_ >= static_cast<std::ptrdiff_t>(sizeof(BitWord))) {
      bits_ |= load_be(p_) >> count_;
      p_ += (kWordBits - 1 - count_) >> 3;
      count_ |= kRefillBits;
      return;
    }
    refill_slow();
  }

  uint32_t peek(int n) const { return static_cast<uint32_t>(bits_ >> 1 >> (kWordBits - 1 - n)); }
  void skip(int n) {
    bits_ <<= n;
    count_ -= n;
  }
  // Up to 24 bits (what a refill guarantees with a 32-bit word).
  uint32_t get(int n) {
    if (n == 0) return 0;
    if (count_ < n) refill();
    uint32_t v = peek(n);
    skip(n);
    return v;
  }

  // True once bits beyond the end of the compressed data were consumed.
  bool overrun() const { return pad_ > static_cast<uint64_t>(count_); }
  Error io_error() const { return io_error_ ? Error::Io : Error::None; }

  // State exposed to the hot decoding loops, which keep it in locals.
  BitWord bits_ = 0;
  int count_ = 0;
  const uint8_t* p_ = nullptr;
  const uint8_t* end_ = nullptr;

 private:
  static constexpr size_t kChunk = kInputChunk;

  bool fill() {
    if (left_ == 0 || io_error_) return false;
    size_t want = left_ < kChunk ? static_cast<size_t>(left_) : kChunk;
    long long got = src_.read_at(next_offset_, buffer_.data(), want);
    if (got <= 0) {
      io_error_ = got < 0;
      left_ = 0;  // a source shorter than promised reads as the end of the data
      return false;
    }
    next_offset_ += static_cast<uint64_t>(got);
    left_ -= static_cast<uint64_t>(got);
    p_ = buffer_.data();
    end_ = p_ + got;
    return true;
  }

  // Byte by byte up to kRefillBits and no further: a loop that ran while count_ <= kRefillBits
  // could end at kWordBits, and the next refill would shift a word by its own width.
  void refill_slow() {
    while (count_ < kRefillBits) {
      if (p_ == end_ && !fill()) {
        count_ += 8;  // zero bits past the end
        pad_ += 8;
        continue;
      }
      bits_ |= static_cast<BitWord>(*p_++) << (kRefillBits - count_);
      count_ += 8;
    }
    assert(count_ >= kRefillBits && count_ < kWordBits);
  }

  Source& src_;
  uint64_t next_offset_;
  uint64_t left_;
  std::vector<uint8_t> buffer_;
  uint64_t pad_ = 0;
  bool io_error_ = false;
};

}  // namespace detail
}  // namespace lha
