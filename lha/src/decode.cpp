// The decoders of each method, and decode() that picks one.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bitreader.h"
#include "huffman.h"
#include "lha/archive.h"
#include "lha/crc16.h"
#include "window.h"

namespace lha {
namespace {

using detail::BitReader;
using detail::copy_match;
using detail::HuffmanTable;
using detail::Window;

// ---- -lh0-, -lz4-: stored ------------------------------------------------------------------

Error copy_stored(Source& src, uint64_t offset, uint64_t compressed, uint64_t original, Sink& sink,
                  uint16_t* crc) {
  if (compressed != original) return Error::BadHeader;
  std::vector<uint8_t> buf(64 * 1024);
  uint16_t c = 0;
  while (original > 0) {
    size_t want = original < buf.size() ? static_cast<size_t>(original) : buf.size();
    long long got = src.read_at(offset, buf.data(), want);
    if (got < 0) return Error::Io;
    if (static_cast<size_t>(got) != want) return Error::Truncated;
    c = crc16_update(c, buf.data(), want);
    if (!sink.write(buf.data(), want)) return Error::Write;
    offset += want;
    original -= want;
  }
  *crc = c;
  return Error::None;
}

// ---- -lh4- to -lh7-, -lhx-: LZSS with static Huffman codes sent per block --------------------

class StaticHuffmanDecoder {
 public:
  static constexpr int kNC = 510;  // literals 0-255 and lengths 3-256
  static constexpr int kNT = 19;   // code length codes
  static constexpr int kCBits = 9;
  static constexpr int kTBits = 5;

  StaticHuffmanDecoder(int np, int pbits) : np_(np), pbits_(pbits) {}

  Error run(BitReader& br, Window& w) {
    uint8_t* const out = w.data();
    for (;;) {
      const size_t stop = w.stop();
      size_t pos = w.pos_;
      while (pos < stop) {
        if (block_left_ == 0) {
          Error e = read_block(br);
          if (e != Error::None) return e;
        }
        // Hot loop: the bit buffer lives in locals, since stores to the output may alias it.
        uint64_t bits = br.bits_;
        int count = br.count_;
        const uint8_t* ip = br.p_;
        const uint8_t* const iend = br.end_;
        uint32_t left = block_left_;
        Error err = Error::None;
        while (pos < stop && left != 0) {
          if (count <= 56) {
            if (iend - ip < 8) break;
            bits |= detail::load_be64(ip) >> count;
            ip += (63 - count) >> 3;
            count |= 56;
          }
          uint32_t e = c_table_.lookup(bits);
          if (!(e & HuffmanTable::kValid)) {
            err = Error::BadData;
            break;
          }
          int n = e & 31;
          bits <<= n;
          count -= n;
          --left;
          uint32_t c = e >> 8;
          if (c < 256) {
            out[pos++] = static_cast<uint8_t>(c);
            continue;
          }
          e = p_table_.lookup(bits);
          if (!(e & HuffmanTable::kValid)) {
            err = Error::BadData;
            break;
          }
          n = e & 31;
          bits <<= n;
          count -= n;
          uint32_t p = e >> 8;
          if (p > 1) {
            int extra = static_cast<int>(p) - 1;
            p = (1u << extra) + static_cast<uint32_t>(bits >> (64 - extra));
            bits <<= extra;
            count -= extra;
          }
          copy_match(out + pos, p + 1, c - 253);
          pos += c - 253;
        }
        br.bits_ = bits;
        br.count_ = count;
        br.p_ = ip;
        block_left_ = left;
        if (err != Error::None) return err;
        if (pos < stop && left != 0) {
          // Near the end of the input buffer: one symbol through the careful path.
          w.pos_ = pos;
          err = decode_one(br, w);
          if (err != Error::None) return err;
          pos = w.pos_;
        }
      }
      w.pos_ = pos;
      if (br.overrun()) return Error::Truncated;
      if (w.complete()) break;
      if (!w.drain()) return Error::Write;
    }
    if (!w.drain()) return Error::Write;
    return Error::None;
  }

 private:
  Error decode_one(BitReader& br, Window& w) {
    br.refill();
    uint32_t e = c_table_.lookup(br.bits_);
    if (!(e & HuffmanTable::kValid)) return Error::BadData;
    br.skip(e & 31);
    --block_left_;
    uint32_t c = e >> 8;
    uint8_t* out = w.data();
    if (c < 256) {
      out[w.pos_++] = static_cast<uint8_t>(c);
      return Error::None;
    }
    e = p_table_.lookup(br.bits_);
    if (!(e & HuffmanTable::kValid)) return Error::BadData;
    br.skip(e & 31);
    uint32_t p = e >> 8;
    if (p > 1) p = (1u << (p - 1)) + br.get(static_cast<int>(p) - 1);
    copy_match(out + w.pos_, p + 1, c - 253);
    w.pos_ += c - 253;
    return Error::None;
  }

  // Code lengths of the code-length code (i_special >= 0) or of the position code.
  Error read_pt_len(BitReader& br, int nn, int nbits, int i_special, HuffmanTable& table) {
    uint8_t len[32] = {};
    int n = static_cast<int>(br.get(nbits));
    if (n == 0) {
      int c = static_cast<int>(br.get(nbits));
      if (c >= nn) return Error::BadData;
      table.set_single(static_cast<uint32_t>(c));
      return Error::None;
    }
    if (n > nn) return Error::BadData;
    int i = 0;
    while (i < n) {
      int c = static_cast<int>(br.get(3));
      if (c == 7) {
        while (br.get(1)) {
          if (++c > 16) return Error::BadData;
        }
      }
      len[i++] = static_cast<uint8_t>(c);
      if (i == i_special) {
        int zeros = static_cast<int>(br.get(2));
        if (i + zeros > nn) return Error::BadData;
        i += zeros;  // len[] is already zero there
      }
    }
    if (!table.build(len, nn)) return Error::BadData;
    return Error::None;
  }

  Error read_c_len(BitReader& br) {
    uint8_t len[kNC] = {};
    int n = static_cast<int>(br.get(kCBits));
    if (n == 0) {
      int c = static_cast<int>(br.get(kCBits));
      if (c >= kNC) return Error::BadData;
      c_table_.set_single(static_cast<uint32_t>(c));
      return Error::None;
    }
    if (n > kNC) return Error::BadData;
    int i = 0;
    while (i < n) {
      br.refill();
      uint32_t e = pt_table_.lookup(br.bits_);
      if (!(e & HuffmanTable::kValid)) return Error::BadData;
      br.skip(e & 31);
      int c = static_cast<int>(e >> 8);
      if (c <= 2) {
        int zeros = c == 0 ? 1 : c == 1 ? static_cast<int>(br.get(4)) + 3 : static_cast<int>(br.get(kCBits)) + 20;
        if (i + zeros > kNC) return Error::BadData;
        i += zeros;
      } else {
        len[i++] = static_cast<uint8_t>(c - 2);
      }
    }
    if (!c_table_.build(len, kNC)) return Error::BadData;
    return Error::None;
  }

  Error read_block(BitReader& br) {
    if (br.overrun()) return Error::Truncated;
    uint32_t size = br.get(16);
    if (br.overrun()) return Error::Truncated;
    if (size == 0) return Error::BadData;
    Error e = read_pt_len(br, kNT, kTBits, 3, pt_table_);
    if (e == Error::None) e = read_c_len(br);
    if (e == Error::None) e = read_pt_len(br, np_, pbits_, -1, p_table_);
    if (e != Error::None) return br.overrun() ? Error::Truncated : e;
    if (br.overrun()) return Error::Truncated;
    block_left_ = size;
    return Error::None;
  }

  const int np_, pbits_;
  uint32_t block_left_ = 0;
  HuffmanTable c_table_{12, kNC};
  HuffmanTable pt_table_{8, kNT};
  HuffmanTable p_table_{8, 32};
};

// ---- -lh1-: LZSS, 4 KiB window, adaptive Huffman for literals and lengths ------------------

class Lh1Decoder {
 public:
  static constexpr int kChars = 314;  // 256 literals, lengths 3 to 60
  static constexpr int kNodes = 2 * kChars - 1;
  static constexpr int kRoot = kNodes - 1;
  static constexpr unsigned kMaxFreq = 0x8000;

  Lh1Decoder() {
    for (int i = 0; i < kChars; ++i) {
      freq_[i] = 1;
      son_[i] = i + kNodes;
      parent_[i + kNodes] = i;
    }
    for (int i = 0, j = kChars; j <= kRoot; i += 2, ++j) {
      freq_[j] = freq_[i] + freq_[i + 1];
      son_[j] = i;
      parent_[i] = parent_[i + 1] = j;
    }
    freq_[kNodes] = 0xFFFF;
    parent_[kRoot] = 0;
    // Upper six bits of a position: a fixed code, 1 of 3 bits, 3 of 4, 8 of 5, 12 of 6,
    // 24 of 7 and 16 of 8, assigned in order.
    uint8_t len[64];
    int k = 0;
    const int counts[] = {1, 3, 8, 12, 24, 16};
    for (int l = 0; l < 6; ++l)
      for (int c = 0; c < counts[l]; ++c) len[k++] = static_cast<uint8_t>(l + 3);
    position_.build(len, 64);
  }

  Error run(BitReader& br, Window& w) {
    uint8_t* const out = w.data();
    for (;;) {
      const size_t stop = w.stop();
      while (w.pos_ < stop) {
        if (br.overrun()) return Error::Truncated;
        int c = son_[kRoot];
        while (c < kNodes) c = son_[c + static_cast<int>(br.get(1))];
        c -= kNodes;
        update(c);
        if (c < 256) {
          out[w.pos_++] = static_cast<uint8_t>(c);
          continue;
        }
        br.refill();
        uint32_t e = position_.lookup(br.bits_);
        br.skip(e & 31);
        uint32_t p = (e >> 8) << 6 | br.get(6);
        copy_match(out + w.pos_, p + 1, static_cast<size_t>(c - 253));
        w.pos_ += static_cast<size_t>(c - 253);
      }
      if (br.overrun()) return Error::Truncated;
      if (w.complete()) break;
      if (!w.drain()) return Error::Write;
    }
    if (!w.drain()) return Error::Write;
    return Error::None;
  }

 private:
  void rebuild() {
    int j = 0;
    for (int i = 0; i < kNodes; ++i) {
      if (son_[i] >= kNodes) {
        freq_[j] = static_cast<uint16_t>((freq_[i] + 1) / 2);
        son_[j] = son_[i];
        ++j;
      }
    }
    for (int i = 0, j2 = kChars; j2 < kNodes; i += 2, ++j2) {
      unsigned f = freq_[i] + freq_[i + 1];
      freq_[j2] = static_cast<uint16_t>(f);
      int k = j2 - 1;
      while (f < freq_[k]) --k;
      ++k;
      std::memmove(&freq_[k + 1], &freq_[k], sizeof freq_[0] * static_cast<size_t>(j2 - k));
      freq_[k] = static_cast<uint16_t>(f);
      std::memmove(&son_[k + 1], &son_[k], sizeof son_[0] * static_cast<size_t>(j2 - k));
      son_[k] = i;
    }
    for (int i = 0; i < kNodes; ++i) {
      int k = son_[i];
      if (k >= kNodes)
        parent_[k] = i;
      else
        parent_[k] = parent_[k + 1] = i;
    }
  }

  void update(int c) {
    if (freq_[kRoot] == kMaxFreq) rebuild();
    c = parent_[c + kNodes];
    do {
      unsigned k = ++freq_[c];
      int l = c + 1;
      if (k > freq_[l]) {
        while (k > freq_[++l]) {
        }
        --l;
        freq_[c] = freq_[l];
        freq_[l] = static_cast<uint16_t>(k);
        int i = son_[c];
        parent_[i] = l;
        if (i < kNodes) parent_[i + 1] = l;
        int j = son_[l];
        son_[l] = i;
        parent_[j] = c;
        if (j < kNodes) parent_[j + 1] = c;
        son_[c] = j;
        c = l;
      }
    } while ((c = parent_[c]) != 0);
  }

  uint16_t freq_[kNodes + 1];
  int parent_[kNodes + kChars];
  int son_[kNodes];
  HuffmanTable position_{8, 64};
};

// ---- -lzs-: 2 KiB ring, bit stream; -lz5-: 4 KiB ring, flag bytes --------------------------
// Both address matches by absolute position in a ring that starts part-way through, with
// prefilled contents.

Error run_lzs(BitReader& br, Window& w) {
  constexpr unsigned kRing = 2048;
  unsigned r = kRing - 17;
  uint8_t* const out = w.data();
  for (;;) {
    const size_t stop = w.stop();
    while (w.pos_ < stop) {
      if (br.overrun()) return Error::Truncated;
      if (br.get(1)) {
        out[w.pos_++] = static_cast<uint8_t>(br.get(8));
        r = (r + 1) & (kRing - 1);
        continue;
      }
      unsigned at = br.get(11);
      unsigned len = br.get(4) + 2;
      unsigned dist = (r - at) & (kRing - 1);
      if (dist == 0) dist = kRing;
      uint8_t* d = out + w.pos_;
      const uint8_t* s = d - dist;
      for (unsigned i = 0; i < len; ++i) d[i] = s[i];  // may overlap itself
      w.pos_ += len;
      r = (r + len) & (kRing - 1);
    }
    if (br.overrun()) return Error::Truncated;
    if (w.complete()) break;
    if (!w.drain()) return Error::Write;
  }
  return w.drain() ? Error::None : Error::Write;
}

Error run_lz5(BitReader& br, Window& w) {
  constexpr unsigned kRing = 4096;
  unsigned r = kRing - 18;
  uint8_t* const out = w.data();
  unsigned flags = 0, flag_bits = 0;
  for (;;) {
    const size_t stop = w.stop();
    while (w.pos_ < stop) {
      if (br.overrun()) return Error::Truncated;
      if (flag_bits == 0) {
        flags = br.get(8);
        flag_bits = 8;
      }
      bool literal = flags & 1;
      flags >>= 1;
      --flag_bits;
      if (literal) {
        out[w.pos_++] = static_cast<uint8_t>(br.get(8));
        r = (r + 1) & (kRing - 1);
        continue;
      }
      unsigned b1 = br.get(8), b2 = br.get(8);
      unsigned at = b1 | (b2 & 0xF0) << 4;
      unsigned len = (b2 & 0x0F) + 3;
      unsigned dist = (r - at) & (kRing - 1);
      if (dist == 0) dist = kRing;
      uint8_t* d = out + w.pos_;
      const uint8_t* s = d - dist;
      for (unsigned i = 0; i < len; ++i) d[i] = s[i];
      w.pos_ += len;
      r = (r + len) & (kRing - 1);
    }
    if (br.overrun()) return Error::Truncated;
    if (w.complete()) break;
    if (!w.drain()) return Error::Write;
  }
  return w.drain() ? Error::None : Error::Write;
}

// The ring of -lz5- starts with every byte value 13 times, the values up and down once, 128
// zeros and 110 spaces; the history holds it in ring order ending at the start position.
void prefill_lz5(Window& w) {
  constexpr unsigned kRing = 4096, kStart = kRing - 18;
  std::vector<uint8_t> ring(kRing, 0);
  unsigned p = 0;
  for (unsigned v = 0; v < 256; ++v)
    for (int k = 0; k < 13; ++k) ring[p++] = static_cast<uint8_t>(v);
  for (unsigned v = 0; v < 256; ++v) ring[p++] = static_cast<uint8_t>(v);
  for (unsigned v = 0; v < 256; ++v) ring[p++] = static_cast<uint8_t>(255 - v);
  for (unsigned k = 0; k < 128; ++k) ring[p++] = 0;
  while (p < kStart) ring[p++] = ' ';
  uint8_t* h = w.data() + w.history() - kRing;
  for (unsigned i = 0; i < kRing; ++i) h[i] = ring[(kStart + i) & (kRing - 1)];
}

}  // namespace

Error decode(Method method, Source& src, uint64_t offset, uint64_t compressed_size, uint64_t original_size,
             Sink& sink, uint16_t* crc) {
  *crc = 0;
  switch (method) {
    case Method::Directory:
      return Error::None;
    case Method::Stored:
      return copy_stored(src, offset, compressed_size, original_size, sink, crc);
    case Method::Unknown:
      return Error::UnsupportedMethod;
    default:
      break;
  }
  BitReader br(src, offset, compressed_size);
  Error err;
  if (method == Method::Lh1 || method == Method::Lzs || method == Method::Lz5) {
    Window w(4096, original_size, sink);
    if (method == Method::Lh1) {
      auto d = std::make_unique<Lh1Decoder>();
      err = d->run(br, w);
    } else if (method == Method::Lzs) {
      err = run_lzs(br, w);
    } else {
      prefill_lz5(w);
      err = run_lz5(br, w);
    }
    if (err == Error::None) *crc = w.crc();
  } else {
    int np;
    switch (method) {
      case Method::Lh4:
      case Method::Lh5: np = 14; break;
      case Method::Lh6: np = 16; break;
      case Method::Lh7: np = 17; break;
      default: np = 20; break;  // -lhx-
    }
    // Positions reach back up to 2^(np-1) bytes, so -lh4- gets the history of -lh5-.
    Window w(size_t{1} << (np - 1), original_size, sink);
    auto d = std::make_unique<StaticHuffmanDecoder>(np, np <= 14 ? 4 : 5);
    err = d->run(br, w);
    if (err == Error::None) *crc = w.crc();
  }
  if (err == Error::None && br.io_error() != Error::None) err = Error::Io;
  if (err == Error::BadData && br.io_error() != Error::None) err = Error::Io;
  return err;
}

}  // namespace lha
