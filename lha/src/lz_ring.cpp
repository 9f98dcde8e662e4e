// -lzs- and -lz5- (LArc): LZSS without Huffman codes. A match names an absolute position in a
// ring that starts part-way through with prefilled contents; the window keeps the same bytes
// in output order, so a position becomes a distance back from the ring's write position.
#include <vector>

#include "decoder.h"

namespace lha {
namespace detail {
namespace {

struct RingFormat {
  Method method;
  unsigned ring_bits;   // ring of 2^ring_bits bytes
  unsigned start_back;  // writing starts this many bytes before the ring's end
  bool flag_bytes;      // literal flags come eight to a byte (LSB first), else one bit each
  bool larc_prefill;    // the -lz5- pattern instead of spaces
};

constexpr RingFormat kFormats[] = {
    //  method       ring  start  flags  prefill
    {Method::Lzs, 11, 17, false, false},
    {Method::Lz5, 12, 18, true, true},
};

class RingCodec final : public Codec {
 public:
  explicit RingCodec(const RingFormat& f)
      : f_(f), size_(1u << f.ring_bits), mask_(size_ - 1), r_(size_ - f.start_back) {}

  size_t history() const override { return 4096; }

  // The ring of -lz5- starts with every byte value 13 times, the values up and down once, 128
  // zeros, spaces up to the start position and zeros after it; the window's history holds it in
  // ring order ending at the start position.
  void prime(Window& w) override {
    if (!f_.larc_prefill) return;
    std::vector<uint8_t> ring(size_, 0);
    unsigned p = 0;
    for (unsigned v = 0; v < 256; ++v)
      for (int k = 0; k < 13; ++k) ring[p++] = static_cast<uint8_t>(v);
    for (unsigned v = 0; v < 256; ++v) ring[p++] = static_cast<uint8_t>(v);
    for (unsigned v = 0; v < 256; ++v) ring[p++] = static_cast<uint8_t>(255 - v);
    p += 128;
    while (p < r_) ring[p++] = ' ';
    uint8_t* h = w.data() + w.history() - size_;
    for (unsigned i = 0; i < size_; ++i) h[i] = ring[(r_ + i) & mask_];
  }

  Error decode(BitReader& br, Window& w, size_t stop) override {
    uint8_t* const out = w.data();
    size_t pos = w.pos_;
    while (pos < stop) {
      if (br.overrun()) break;
      if (next_is_literal(br)) {
        out[pos++] = static_cast<uint8_t>(br.get(8));
        r_ = (r_ + 1) & mask_;
        continue;
      }
      unsigned at, len;
      if (f_.flag_bytes) {
        unsigned b1 = br.get(8), b2 = br.get(8);
        at = b1 | (b2 & 0xF0) << 4;
        len = (b2 & 0x0F) + 3;
      } else {
        at = br.get(11);
        len = br.get(4) + 2;
      }
      unsigned dist = (r_ - at) & mask_;
      copy_match(out + pos, dist == 0 ? size_ : dist, len);
      pos += len;
      r_ = (r_ + len) & mask_;
    }
    w.pos_ = pos;
    return Error::None;
  }

 private:
  bool next_is_literal(BitReader& br) {
    if (!f_.flag_bytes) return br.get(1) != 0;
    if (flag_bits_ == 0) {
      flags_ = br.get(8);
      flag_bits_ = 8;
    }
    bool literal = flags_ & 1;
    flags_ >>= 1;
    --flag_bits_;
    return literal;
  }

  const RingFormat f_;
  const unsigned size_, mask_;
  unsigned r_;
  unsigned flags_ = 0, flag_bits_ = 0;
};

}  // namespace

std::unique_ptr<Codec> make_lz_ring(Method m) {
  for (const RingFormat& f : kFormats)
    if (f.method == m) return std::make_unique<RingCodec>(f);
  return nullptr;
}

}  // namespace detail
}  // namespace lha
