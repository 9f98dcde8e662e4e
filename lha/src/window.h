// Output side of the decoders: a history of `history` bytes followed by room for new output.
// Matches copy from the history with plain pointer arithmetic; when the buffer is full its new
// part goes to the sink (with the CRC updated) and the last `history` bytes move to the front.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "lha/crc16.h"
#include "lha/io.h"

namespace lha {
namespace detail {

class Window {
 public:
  // Room past the limit for one match (256 bytes at most) and an 8-byte overcopy.
  static constexpr size_t kSlack = 512;

  Window(size_t history, uint64_t total, Sink& sink, uint8_t fill = 0x20)
      : history_(history), sink_(sink), remaining_(total) {
    size_t chunk = history * 4;
    if (chunk < (256u << 10)) chunk = 256u << 10;
    limit_ = history + chunk;
    buffer_.assign(limit_ + kSlack, fill);
    pos_ = start_ = history;
  }

  uint8_t* data() { return buffer_.data(); }
  size_t history() const { return history_; }

  // Where decoding must pause: the end of the buffer or the end of the member.
  size_t stop() const {
    uint64_t room = limit_ - start_;
    return remaining_ < room ? start_ + static_cast<size_t>(remaining_) : limit_;
  }
  bool complete() const { return pos_ - start_ >= remaining_; }

  // Hands the new bytes (never more than the member's size) to the sink and makes room.
  bool drain() {
    uint64_t n = pos_ - start_;
    if (n > remaining_) n = remaining_;
    if (n) {
      crc_ = crc16_update(crc_, buffer_.data() + start_, static_cast<size_t>(n));
      if (!sink_.write(buffer_.data() + start_, static_cast<size_t>(n))) return false;
      remaining_ -= n;
    }
    if (pos_ >= limit_) {
      std::memmove(buffer_.data(), buffer_.data() + pos_ - history_, history_);
      pos_ = history_;
    }
    start_ = pos_;
    return true;
  }

  uint16_t crc() const { return crc_; }

  size_t pos_;

 private:
  size_t history_;
  size_t limit_;
  size_t start_;
  Sink& sink_;
  uint64_t remaining_;
  uint16_t crc_ = 0;
  std::vector<uint8_t> buffer_;
};

// Copies a match of `len` bytes from `dist` bytes back (dist >= 1); may write up to 7 bytes
// past the end of the match.
inline void copy_match(uint8_t* d, size_t dist, size_t len) {
  const uint8_t* s = d - dist;
  if (dist >= 8) {
    // Most matches are short: one word covers them.
    uint64_t v;
    std::memcpy(&v, s, 8);
    std::memcpy(d, &v, 8);
    for (size_t n = 8; n < len; n += 8) {
      std::memcpy(&v, s + n, 8);
      std::memcpy(d + n, &v, 8);
    }
  } else if (dist == 1) {
    std::memset(d, s[0], len);
  } else {
    for (size_t i = 0; i < len; ++i) d[i] = s[i];
  }
}

}  // namespace detail
}  // namespace lha
