// Canonical Huffman decoding table as LHA defines its codes: shorter codes first, codes of one
// length in symbol order, at most 16 bits. A primary table indexed by the next `tbits` bits
// resolves short codes at once; longer codes go through a second table of 16 - tbits bits
// under their prefix.
//
// Entry: bits 0-5 code length (so that `bits << (entry & 63)` consumes the code, which x86
// does without the mask), bit 7 "second-level table", bits 8.. symbol or second-level start.
// A second-level head has length 0, so that consuming it takes nothing. A code the lengths did
// not assign reads kInvalid: length 0 and a symbol above every real one, so that a hot loop
// that tells literals apart by `entry < 256 << 8` sends heads and unassigned codes alike down
// its rarer path, where valid() tells them apart.
#pragma once
#include <cstdint>
#include <vector>

#include "bitreader.h"

namespace lha {
namespace detail {

class HuffmanTable {
 public:
  static constexpr uint32_t kLength = 0x3F;
  static constexpr uint32_t kSub = 0x80;
  // Set by attach(): the entry holds a second code's symbol in bits 24-31, and its length
  // counts both codes.
  static constexpr uint32_t kPair = 0x40;
  static constexpr uint32_t kInvalid = 0xFFFFFF00u;

  // False for an unassigned code (the entry must not be a second-level head).
  static bool valid(uint32_t e) { return e != kInvalid; }

  HuffmanTable(int tbits, int max_symbols)
      : tbits_(tbits),
        sub_bits_(16 - tbits),
        entries_((size_t{1} << tbits) + static_cast<size_t>(max_symbols) * (size_t{1} << (16 - tbits)), kInvalid),
        max_symbols_(max_symbols),
        sorted_(static_cast<size_t>(max_symbols)) {}

  // Looks up the code at the top of an MSB-first bit buffer (which must hold 16 bits, or zeros
  // past its end).
  uint32_t lookup(BitWord bits) const { return lookup(entries_.data(), tbits_, bits); }

  // The same for hot loops that keep the table's entries and index width in locals (stores to
  // the output may alias any member).
  static uint32_t lookup(const uint32_t* entries, int tbits, BitWord bits) {
    uint32_t e = primary(entries, tbits, bits);
    if (e & kSub) e = secondary(entries, tbits, e, bits);
    return e;
  }
  // Its two steps, for loops that refill the buffer in between: the entry of the top `tbits`
  // bits (which need be the only ones buffered), then for a second-level head the entry of the
  // top 16.
  static uint32_t primary(const uint32_t* entries, int tbits, BitWord bits) {
    return entries[static_cast<size_t>(bits >> (kWordBits - tbits))];
  }
  static uint32_t secondary(const uint32_t* entries, int tbits, uint32_t head, BitWord bits) {
    return entries[(head >> 8) + (static_cast<uint32_t>(bits >> (kWordBits - 16)) & ((1u << (16 - tbits)) - 1))];
  }
  const uint32_t* entries() const { return entries_.data(); }
  int tbits() const { return tbits_; }

  // Every lookup yields `symbol` and consumes no bits (a code with one symbol).
  void set_single(uint32_t symbol) {
    single_ = true;
    std::fill(entries_.begin(), entries_.begin() + (size_t{1} << tbits_), symbol << 8);
  }

  // Where the primary index holds a code of symbol `first` or above and, after it, the whole
  // primary code of table `next` (which must have 8 index bits), lets one lookup give both.
  // Once per build() or set_single(), which leave the layout it walks.
  //
  // The entries under a code of length l differ only in the bits after it, so what they get
  // from `next` depends on l alone: it is worked out once per length into a pattern (the
  // second code's symbol, kPair and the summed length, or just l where no code fits), and
  // each code of that length takes the pattern with its own symbol added.
  void attach(const HuffmanTable& next, uint32_t first) {
    const uint32_t* const nt = next.entries();
    const uint32_t primary = 1u << tbits_;
    if (pattern_.empty()) pattern_.resize(2 * primary);
    // The pattern for length l sits at [primary >> l, 2 * primary >> l) (a single code, which
    // has length 0, takes the upper half).
    uint32_t made = 0;  // bit l: the pattern for length l is made
    uint32_t* const pattern = pattern_.data();
    // Pairs the code of `symbol`, of length l, whose span starts at primary entry i.
    auto pair = [&](uint32_t i, uint32_t l, uint32_t symbol) {
      const uint32_t span = primary >> l;
      uint32_t* const pat = pattern + span;
      if (!(made >> l & 1)) {
        made |= 1u << l;
        // Pattern entry k stands for `next`'s primary index (k << l) << 8 >> tbits, so the
        // pattern is filled code by code of `next`: one whose entries [x, x + step) fit the
        // room left gives the pattern entries mapping into them; one that does not fit, a
        // second-level head or an unassigned code gives l to the entry (if any) that maps to
        // its first index.
        const uint32_t room = static_cast<uint32_t>(tbits_) - l;
        const uint32_t round = (1u << (l + 8)) - 1;
        for (uint32_t x = 0; x < 256;) {
          const uint32_t n = nt[x];
          uint32_t step = 1, v = l;
          if (!(n & kSub) && valid(n)) {
            const uint32_t m = n & kLength;
            step = 256u >> m;
            if (m <= room) v = (n >> 8) << 24 | kPair | (l + m);
          }
          const uint32_t kb = ((x << tbits_) + round) >> (l + 8);
          x += step;
          const uint32_t ke = ((x << tbits_) + round) >> (l + 8);
          for (uint32_t k = kb; k < ke; ++k) pat[k] = v;
        }
      }
      uint32_t* const dst = entries_.data() + i;
      for (uint32_t k = 0; k < span; ++k) dst[k] = pat[k] | symbol << 8;
    };
    if (single_) {
      if ((entries_[0] >> 8) >= first) pair(0, 0, entries_[0] >> 8);
      return;
    }
    // The primary codes as build() laid them out: by length, each length's symbols in order
    // (so those from `first` on at its end), each code an aligned span of 2^(tbits - l).
    const uint16_t* sp = sorted_.data();
    uint32_t at_entry = 0;
    for (int l = 1; l <= tbits_; ++l) {
      const uint16_t* const end = sp + count_[l];
      const uint16_t* from = end;
      while (from != sp && from[-1] >= first) --from;
      const uint32_t span = primary >> l;
      for (const uint16_t* c = from; c != end; ++c)
        pair(at_entry + static_cast<uint32_t>(c - sp) * span, static_cast<uint32_t>(l), *c);
      at_entry += count_[l] * span;
      sp = end;
    }
  }

  // Builds from code lengths (0 = unused). Refuses lengths over 16 and over-full codes; an
  // incomplete code leaves its unassigned entries kInvalid.
  bool build(const uint8_t* len, int n) {
    if (n > max_symbols_) return false;
    single_ = false;
    // The lengths are taken as four quarters side by side, each with its own histogram and
    // later its own cursors, so that runs of one length (zeros above all) do not make each
    // count or placement wait for the one before. The last quarter takes the odd symbols.
    const int q = n / 4;
    uint32_t part[4][17] = {};
    for (int i = 0; i < q; ++i) {
      const unsigned l0 = len[i], l1 = len[i + q], l2 = len[i + 2 * q], l3 = len[i + 3 * q];
      if (l0 > 16 || l1 > 16 || l2 > 16 || l3 > 16) return false;
      ++part[0][l0];
      ++part[1][l1];
      ++part[2][l2];
      ++part[3][l3];
    }
    for (int i = 4 * q; i < n; ++i) {
      if (len[i] > 16) return false;
      ++part[3][len[i]];
    }
    uint32_t* const count = count_;
    for (int l = 0; l <= 16; ++l) count[l] = part[0][l] + part[1][l] + part[2][l] + part[3][l];
    uint32_t next[17];
    uint32_t code = 0;  // left-aligned in 16 bits
    for (int l = 1; l <= 16; ++l) {
      next[l] = code;
      code += count[l] << (16 - l);
    }
    if (code > 0x10000) return false;
    // The symbols in the order of their codes (by length, then symbol).
    uint32_t at[4][17];
    uint32_t place = 0;
    for (int l = 1; l <= 16; ++l)
      for (int j = 0; j < 4; ++j) {
        at[j][l] = place;
        place += part[j][l];
      }
    uint16_t* const sorted = sorted_.data();
    for (int i = 0; i < q; ++i)
      for (int j = 0; j < 4; ++j) {
        const int sym = i + j * q;
        if (len[sym]) sorted[at[j][len[sym]]++] = static_cast<uint16_t>(sym);
      }
    for (int sym = 4 * q; sym < n; ++sym)
      if (len[sym]) sorted[at[3][len[sym]]++] = static_cast<uint16_t>(sym);
    // Codes of up to tbits bits fill the primary table from its start, each an aligned span of
    // 2^(tbits - l) entries, up to where the longer codes start; the rest (second-level heads,
    // then unassigned codes) is cleared.
    uint32_t* const d = entries_.data();
    const uint16_t* sp = sorted;
    size_t at_entry = 0;
    for (int l = 1; l <= tbits_; ++l) {
      const size_t span = size_t{1} << (tbits_ - l);
      for (const uint16_t* const end = sp + count[l]; sp != end; ++sp) {
        const uint32_t entry = static_cast<uint32_t>(*sp) << 8 | static_cast<uint32_t>(l);
        for (size_t k = 0; k < span; ++k) d[at_entry + k] = entry;
        at_entry += span;
      }
    }
    const size_t primary = size_t{1} << tbits_;
    std::fill(d + at_entry, d + primary, kInvalid);
    size_t sub_next = primary;
    const uint32_t sub_mask = (1u << sub_bits_) - 1;
    uint32_t c = next[tbits_ + 1];
    for (int l = tbits_ + 1; l <= 16; ++l) {
      for (const uint16_t* const end = sp + count[l]; sp != end; ++sp) {
        const uint32_t entry = static_cast<uint32_t>(*sp) << 8 | static_cast<uint32_t>(l);
        uint32_t& head = d[c >> sub_bits_];
        if (!(head & kSub)) {
          head = static_cast<uint32_t>(sub_next) << 8 | kSub;
          std::fill(d + sub_next, d + sub_next + sub_mask + 1, kInvalid);
          sub_next += sub_mask + 1;
        }
        const size_t first = (head >> 8) + (c & sub_mask);
        std::fill(d + first, d + first + (size_t{1} << (16 - l)), entry);
        c += 1u << (16 - l);
      }
    }
    return true;
  }

 private:
  int tbits_;
  int sub_bits_;
  std::vector<uint32_t> entries_;
  int max_symbols_;
  std::vector<uint16_t> sorted_;   // build()'s symbols in code order
  uint32_t count_[17] = {};        // build()'s codes of each length
  bool single_ = false;            // set_single() made the table
  std::vector<uint32_t> pattern_;  // attach()'s per-length patterns
};

}  // namespace detail
}  // namespace lha
