// -lh4- to -lh7-, -lhx-: LZSS whose literals, lengths and positions are coded by static Huffman
// codes sent at the start of each block. The methods differ only in their window and in how
// many position codes there are.
#include "decoder.h"
#include "huffman.h"

namespace lha {
namespace detail {
namespace {

struct StaticFormat {
  Method method;
  int np;     // position codes: a match reaches back up to 2^(np-1) bytes
  int pbits;  // bits of the position code count
};

// -lh4- is read like -lh5- (the same codes; its matches stay within 4 KiB).
constexpr StaticFormat kFormats[] = {
    {Method::Lh4, 14, 4}, {Method::Lh5, 14, 4}, {Method::Lh6, 16, 5}, {Method::Lh7, 17, 5}, {Method::Lhx, 20, 5},
};

class StaticHuffmanCodec final : public Codec {
 public:
  static constexpr int kNC = 510;  // literals 0-255 and lengths 3-256
  static constexpr int kNT = 19;   // code length codes
  static constexpr int kCBits = 9;
  static constexpr int kTBits = 5;
  static constexpr int kCTableBits = 12, kPTableBits = 8;  // primary table index widths

  explicit StaticHuffmanCodec(const StaticFormat& f) : np_(f.np), pbits_(f.pbits) {}

  size_t history() const override { return size_t{1} << (np_ - 1); }

  Error decode(BitReader& br, Window& w, size_t stop) override {
    uint8_t* const out = w.data();
    size_t pos = w.pos_;
    while (pos < stop) {
      if (block_left_ == 0) {
        if (Error e = read_block(br); e != Error::None) return e;
      }
      if (Error e = decode_fast(br, out, pos, stop); e != Error::None) return e;
      if (pos < stop && block_left_ != 0) {
        // Near the end of the input buffer: one symbol through the careful path.
        if (Error e = decode_one(br, out, pos); e != Error::None) return e;
      }
      if (br.overrun()) break;
    }
    w.pos_ = pos;
    return Error::None;
  }

 private:
  // The hot loop, until the block, the output room or the input buffer (but for its last 22
  // bytes) ends. The bit buffer, the tables and the output position live in locals, since
  // stores to the output may alias any member. The buffer is refilled without a branch, in
  // whole bytes (to at least 56 bits in a 64-bit word, 24 in a 32-bit one), and each refill
  // runs alongside a table lookup made on the bits already there, so that the refill's input
  // load stays off the chain from one code to the next. With 64 bits at least 16 bits are
  // buffered at each lookup (after a literal 40, after a match 22). With 32 bits at least the
  // 12 of the primary index are: a code of up to 12 bits leaves 12 of the 24; a longer one
  // (rare) is looked up in its second-level table after the refill and followed by one more,
  // as are a position's extra bits.
  //
  // A match length whose code and the position code after it both fit the primary index comes
  // with its position code in one entry (see HuffmanTable::attach), which takes a table lookup
  // off the chain of most matches.
  //
  // A literal whose code fits the primary table takes one comparison: second-level heads and
  // unassigned codes both compare above every literal and are sorted out on the match path.
  //
  // The loop checks neither the input nor the output per symbol but runs a counted batch of
  // symbols that can pass the end of neither. A symbol takes at most 50 bits (a code of 16, a
  // position code of 16 and 18 extra bits): a batch of n advances the input by at most 6.25n
  // bytes, and a refill reads a word from there, hence (bytes left - 16) / 7 symbols. A symbol
  // writes at most 256 bytes, hence room / 256 symbols, or one while any room is left (the
  // window has slack for one match past its end).
  Error decode_fast(BitReader& br, uint8_t* const out, size_t& pos_ref, const size_t stop) {
    BitWord bits = br.bits_;
    // The count as a word, and at most kWordBits - 1 (the bit reader's invariant), so that the
    // refill's byte step is an exclusive or and a shift.
    assert(br.count_ >= 0 && br.count_ < kWordBits);
    size_t count = static_cast<size_t>(br.count_);
    const uint8_t* ip = br.p_;
    const uint8_t* const iend = br.end_;
    uint32_t left = block_left_;
    uint8_t* op = out + pos_ref;
    uint8_t* const oend = out + stop;
    const uint32_t* const ct = c_table_.entries();
    const uint32_t* const pt = p_table_.entries();
    constexpr bool kNarrow = kWordBits < 64;
    constexpr uint32_t kLiteralEnd = 256u << 8;
    constexpr BitWord kTopBit = BitWord{1} << (kWordBits - 1);
    auto refill = [&] {
      bits |= load_be(ip) >> count;
      ip += (count ^ (kWordBits - 1)) >> 3;
      count |= kRefillBits;
    };
    auto consume = [&](uint32_t e) {
      bits <<= e & HuffmanTable::kLength;
      count -= e & HuffmanTable::kLength;
    };
    Error err = Error::None;
    if (iend - ip >= 16) refill();
    while (op < oend && left != 0 && iend - ip >= 23) {
      uint32_t run = static_cast<uint32_t>(iend - ip - 16) / 7;
      const size_t room = static_cast<size_t>(oend - op) / 256;
      if (room == 0)
        run = 1;
      else if (run > room)
        run = static_cast<uint32_t>(room);
      if (run > left) run = left;
      left -= run;
      do {
        // A second-level head consumes nothing here; an unassigned code nothing at all.
        uint32_t e = HuffmanTable::primary(ct, kCTableBits, bits);
        refill();
        consume(e);
        if (e < kLiteralEnd) {
          *op++ = static_cast<uint8_t>(e >> 8);
          if constexpr (kNarrow) continue;
          // With 64 bits a literal leaves at least 40, enough for the next code without a
          // refill, and a match path entered with 24 (a code of up to 16, then 8 for the
          // primary index of the position code, which refills).
          if (--run == 0) break;
          e = HuffmanTable::primary(ct, kCTableBits, bits);
          consume(e);
          if (e < kLiteralEnd) {
            *op++ = static_cast<uint8_t>(e >> 8);
            continue;
          }
        }
        if (e & HuffmanTable::kSub) {
          e = HuffmanTable::secondary(ct, kCTableBits, e, bits);
          consume(e);
          if constexpr (kNarrow) refill();
          if (e < kLiteralEnd) {
            *op++ = static_cast<uint8_t>(e >> 8);
            continue;
          }
        }
        if (!HuffmanTable::valid(e)) {
          err = Error::BadData;
          break;
        }
        const uint32_t c = (e >> 8) & 0x1FF;
        if (e & HuffmanTable::kPair) {
          e >>= 16;  // the position code, already consumed
        } else {
          e = HuffmanTable::primary(pt, kPTableBits, bits);
          refill();
          consume(e);
          if (e & HuffmanTable::kSub) {
            e = HuffmanTable::secondary(pt, kPTableBits, e, bits);
            consume(e);
            if constexpr (kNarrow) refill();
          }
          if (!HuffmanTable::valid(e)) {
            err = Error::BadData;
            break;
          }
        }
        // Position code p > 0 is followed by p - 1 extra bits; read below a leading one bit
        // they give 2^(p-1) + extra, and for p = 1 just 1.
        uint32_t p = e >> 8;
        if (p != 0) {
          const int extra = static_cast<int>(p) - 1;
          if constexpr (kNarrow) {
            if (count < static_cast<size_t>(extra)) refill();  // only for positions of over 15 extra bits
          }
          p = static_cast<uint32_t>((bits >> 1 | kTopBit) >> (kWordBits - 1 - extra));
          bits <<= extra;
          count -= static_cast<size_t>(extra);
        }
        if constexpr (kNarrow) refill();
        copy_match(op, p + 1, c - 253);
        op += c - 253;
      } while (--run != 0);
      left += run;  // the symbols of the batch not decoded (after an error)
      if (err != Error::None) break;
    }
    br.bits_ = bits;
    br.count_ = static_cast<int>(count);
    br.p_ = ip;
    block_left_ = left;
    pos_ref = static_cast<size_t>(op - out);
    return err;
  }

  Error decode_one(BitReader& br, uint8_t* out, size_t& pos) {
    br.refill();
    uint32_t e = c_table_.lookup(br.bits_);
    if (!HuffmanTable::valid(e)) return Error::BadData;
    br.skip(e & HuffmanTable::kLength);
    --block_left_;
    uint32_t c = (e >> 8) & 0x1FF;
    if (c < 256) {
      out[pos++] = static_cast<uint8_t>(c);
      return Error::None;
    }
    uint32_t p = e >> 24;  // a position code taken with the length
    if (!(e & HuffmanTable::kPair)) {
      br.refill();
      e = p_table_.lookup(br.bits_);
      if (!HuffmanTable::valid(e)) return Error::BadData;
      br.skip(e & HuffmanTable::kLength);
      p = e >> 8;
    }
    if (p > 1) p = (1u << (p - 1)) + br.get(static_cast<int>(p) - 1);
    copy_match(out + pos, p + 1, c - 253);
    pos += c - 253;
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
      if (!HuffmanTable::valid(e)) return Error::BadData;
      br.skip(e & HuffmanTable::kLength);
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
    c_table_.attach(p_table_, 256);
    if (br.overrun()) return Error::Truncated;
    block_left_ = size;
    return Error::None;
  }

  const int np_, pbits_;
  uint32_t block_left_ = 0;
  HuffmanTable c_table_{kCTableBits, kNC};
  HuffmanTable pt_table_{8, kNT};
  HuffmanTable p_table_{kPTableBits, 32};
};

}  // namespace

std::unique_ptr<Codec> make_static_huffman(Method m) {
  for (const StaticFormat& f : kFormats)
    if (f.method == m) return std::make_unique<StaticHuffmanCodec>(f);
  return nullptr;
}

}  // namespace detail
}  // namespace lha
