// Bit input for the decoders: the member's compressed bytes, read from the source in chunks and
// served most significant bit first through a 64-bit buffer.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "lha/error.h"
#include "lha/io.h"

namespace lha {
namespace detail {

inline uint64_t load_be64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_bswap64(v);
#else
  uint64_t r = 0;
  for (int i = 0; i < 8; ++i) r = r << 8 | p[i];
  return r;
#endif
}

class BitReader {
 public:
  BitReader(Source& src, uint64_t offset, uint64_t size)
      : src_(src), next_offset_(offset), left_(size), buffer_(kChunk) {}

  // Makes at least 57 bits available. Past the end of the data, zero bits are supplied and
  // counted, so that overrun() can tell a stream that needed more than it had.
  void refill() {
    if (count_ > 56) return;
    if (end_ - p_ >= 8) {
      bits_ |= load_be64(p_) >> count_;
      p_ += (63 - count_) >> 3;
      count_ |= 56;
      return;
    }
    refill_slow();
  }

  uint32_t peek(int n) const { return static_cast<uint32_t>(bits_ >> 1 >> (63 - n)); }
  void skip(int n) {
    bits_ <<= n;
    count_ -= n;
  }
  // Up to 32 bits.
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
  uint64_t bits_ = 0;
  int count_ = 0;
  const uint8_t* p_ = nullptr;
  const uint8_t* end_ = nullptr;

 private:
  static constexpr size_t kChunk = 64 * 1024;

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

  void refill_slow() {
    while (count_ <= 56) {
      if (p_ == end_ && !fill()) {
        count_ += 8;  // zero bits past the end
        pad_ += 8;
        continue;
      }
      bits_ |= static_cast<uint64_t>(*p_++) << (56 - count_);
      count_ += 8;
    }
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
