// Bit output for the compressor: most significant bit first, collected in a 64-bit word and
// stored four bytes at a time into a buffer that goes to the sink whenever it fills.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lha/io.h"

namespace lha {
namespace detail {

class BitWriter {
 public:
  explicit BitWriter(Sink& sink) : sink_(sink), buffer_(kBuffer + 8) {}

  // Appends the low `n` bits of `v` (n <= 32; the bits above them must be zero).
  void put(uint32_t v, int n) {
    bits_ += static_cast<uint64_t>(n);
    acc_ = acc_ << n | v;
    count_ += n;
    if (count_ >= 32) {
      count_ -= 32;
      const uint32_t w = static_cast<uint32_t>(acc_ >> count_);
      uint8_t* p = buffer_.data() + used_;
      p[0] = static_cast<uint8_t>(w >> 24);
      p[1] = static_cast<uint8_t>(w >> 16);
      p[2] = static_cast<uint8_t>(w >> 8);
      p[3] = static_cast<uint8_t>(w);
      used_ += 4;
      if (used_ >= kBuffer) flush_buffer();
    }
  }

  // Pads the last byte with zero bits and hands everything to the sink. False when the sink
  // refused data (now or before).
  bool finish() {
    while (count_ > 0) {
      const int n = count_ >= 8 ? 8 : count_;
      count_ -= n;
      buffer_[used_++] = static_cast<uint8_t>((acc_ >> count_) << (8 - n));
    }
    flush_buffer();
    return ok_;
  }

  bool ok() const { return ok_; }
  // Bits put so far.
  uint64_t bits() const { return bits_; }

 private:
  static constexpr size_t kBuffer = 64 * 1024;

  void flush_buffer() {
    if (ok_ && used_ && !sink_.write(buffer_.data(), used_)) ok_ = false;
    used_ = 0;
  }

  Sink& sink_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  uint64_t acc_ = 0;
  uint64_t bits_ = 0;
  int count_ = 0;
  bool ok_ = true;
};

}  // namespace detail
}  // namespace lha
