// The compressor of -lh5-, -lh6- and -lh7-: LZ77 over the method's window, parsed for the
// fewest bits, in blocks whose Huffman codes come from the block's own symbols.
//
// Matches: hash tables over the next 3, 4 and 6 bytes of every position give a few earlier
// positions (see "match finder"), of which those with a longer match than the ones before are
// kept: the longest match at each distance that could pay.
//
// Parsing: the input is taken a segment of a few thousand bytes at a time, and the segment is
// coded along its cheapest path of literals and matches (every length of every match is a
// step), priced in the code lengths that the statistics of the current block predict. A very
// long match is taken as soon as it is found.
//
// Blocks: symbols are gathered in chunks of a few thousand. A chunk joins the current block
// unless sending it as a block of its own (with its own tables) comes out smaller, so a block
// ends where the data changes its character (and at the 65535 symbols a block can count).
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bitwriter.h"
#include "huffman_encode.h"
#include "lha/crc16.h"
#include "lha/writer.h"

namespace lha {
namespace detail {
namespace {

struct EncodeFormat {
  Method method;
  int window_bits;  // matches reach back up to 2^window_bits bytes
  int np;           // position codes
  int pbits;        // bits of the position code count
  int chain4;       // search depths of the 4-byte and 6-byte hash chains
  int chain6;
};

constexpr EncodeFormat kFormats[] = {
    {Method::Lh5, 13, 14, 4, 1, 1},
    {Method::Lh6, 15, 16, 5, 1, 2},
    {Method::Lh7, 16, 17, 5, 1, 2},
};

constexpr int kNC = 510;  // literals 0-255 and lengths 3-256
constexpr int kNT = 19;   // code length codes
constexpr int kCBits = 9, kTBits = 5;
constexpr int kMaxNP = 17;
constexpr int kMinMatch = 3, kMaxMatch = 256;
constexpr size_t kMaxBlockSymbols = 65535;  // the block's 16-bit symbol count
constexpr size_t kChunkSymbols = 4096;

inline int bit_length(uint32_t v) {
#if defined(__GNUC__) || defined(__clang__)
  return v == 0 ? 0 : 32 - __builtin_clz(v);
#else
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
#endif
}

// The position code of a distance - 1: 0 for 0, else its bit length (the bits below the
// leading one follow the code).
inline int position_code(uint32_t d) { return bit_length(d); }

// 16 * log2(x) for x >= 1, from integers only (the same everywhere): the integer part from
// the bit length, four fraction bits by squaring the mantissa.
int log2_16(uint32_t x) {
  const int e = bit_length(x) - 1;
  uint64_t m = e > 30 ? x >> (e - 30) : static_cast<uint64_t>(x) << (30 - e);  // 2^30 <= m < 2^31
  int r = e;
  for (int i = 0; i < 4; ++i) {
    m = (m * m) >> 30;
    r <<= 1;
    if (m >= (uint64_t{2} << 30)) {
      m >>= 1;
      r |= 1;
    }
  }
  return r;
}

// Symbol: c < 256 a literal; else a match of c - 253 bytes at distance d + 1.
struct Symbol {
  uint16_t c, d;
};

struct Histogram {
  uint32_t c[kNC];
  uint32_t p[kMaxNP];
  void clear() { std::memset(this, 0, sizeof *this); }
  void add(const Histogram& h) {
    for (int i = 0; i < kNC; ++i) c[i] += h.c[i];
    for (int i = 0; i < kMaxNP; ++i) p[i] += h.p[i];
  }
};

// A block's codes: lengths and codes of the literal/length code (c), of the code that sends
// the c lengths (t), and of the position code (p). A code with fewer than two symbols is sent
// as its symbol alone (`single`).
struct BlockCodes {
  uint8_t c_len[kNC], t_len[kNT], p_len[kMaxNP];
  uint16_t c_code[kNC], t_code[kNT], p_code[kMaxNP];
  uint32_t t_freq[kNT];
  int c_used, t_used, p_used;
  int c_single, t_single, p_single;
};

int first_used(const uint32_t* freq, int n) {
  for (int i = 0; i < n; ++i)
    if (freq[i]) return i;
  return 0;
}

// The c lengths as code length symbols: 0 one zero length, 1 a run of 3-18 (4 more bits),
// 2 a run of 20-531 (9 more bits), 3-18 the lengths 1-16. Calls emit(symbol, extra bits,
// count of extra bits).
template <class Emit>
void code_c_lengths(const uint8_t* c_len, Emit emit) {
  int n = kNC;
  while (n > 0 && c_len[n - 1] == 0) --n;
  for (int i = 0; i < n;) {
    const int k = c_len[i++];
    if (k != 0) {
      emit(k + 2, 0, 0);
      continue;
    }
    int run = 1;
    while (i < n && c_len[i] == 0) {
      ++i;
      ++run;
    }
    if (run <= 2) {
      for (int r = 0; r < run; ++r) emit(0, 0, 0);
    } else if (run <= 18) {
      emit(1, run - 3, 4);
    } else if (run == 19) {
      emit(0, 0, 0);
      emit(1, 15, 4);
    } else {
      emit(2, run - 20, kCBits);
    }
  }
}

void make_block_codes(const Histogram& h, int np, BlockCodes& k) {
  std::memset(&k, 0, sizeof k);
  k.c_used = make_code_lengths(h.c, kNC, kMaxCodeLength, k.c_len);
  k.c_single = first_used(h.c, kNC);
  if (k.c_used >= 2) {
    code_c_lengths(k.c_len, [&](int sym, int, int) { ++k.t_freq[sym]; });
    k.t_used = make_code_lengths(k.t_freq, kNT, kMaxCodeLength, k.t_len);
    k.t_single = first_used(k.t_freq, kNT);
    make_codes(k.t_len, kNT, k.t_code);
    make_codes(k.c_len, kNC, k.c_code);
  }
  k.p_used = make_code_lengths(h.p, np, kMaxCodeLength, k.p_len);
  k.p_single = first_used(h.p, np);
  make_codes(k.p_len, np, k.p_code);
}

// Lengths of the code length code or of the position code: their count, then 3 bits each
// (7 and more: 7, then a one bit per length above 7 and a zero bit), and for the code length
// code a 2-bit count of zero lengths right after the third.
template <class Put>
void put_pt_lengths(const uint8_t* len, int nn, int nbits, int special, Put put) {
  int n = nn;
  while (n > 0 && len[n - 1] == 0) --n;
  put(static_cast<uint32_t>(n), nbits);
  for (int i = 0; i < n;) {
    const int k = len[i++];
    if (k <= 6)
      put(static_cast<uint32_t>(k), 3);
    else
      put((1u << (k - 3)) - 2, k - 3);
    if (i == special) {
      int zeros = 0;
      while (zeros < 3 && i < n && len[i] == 0) {
        ++i;
        ++zeros;
      }
      put(static_cast<uint32_t>(zeros), 2);
    }
  }
}

// The block's tables, as the decoders read them after the symbol count.
template <class Put>
void put_tables(const BlockCodes& k, int np, int pbits, Put put) {
  if (k.c_used < 2) {
    put(0, kTBits);
    put(0, kTBits);
    put(0, kCBits);
    put(static_cast<uint32_t>(k.c_single), kCBits);
  } else {
    if (k.t_used < 2) {
      put(0, kTBits);
      put(static_cast<uint32_t>(k.t_single), kTBits);
    } else {
      put_pt_lengths(k.t_len, kNT, kTBits, 3, put);
    }
    int n = kNC;
    while (n > 0 && k.c_len[n - 1] == 0) --n;
    put(static_cast<uint32_t>(n), kCBits);
    code_c_lengths(k.c_len, [&](int sym, int extra, int extra_bits) {
      put(k.t_code[sym], k.t_len[sym]);
      if (extra_bits) put(static_cast<uint32_t>(extra), extra_bits);
    });
  }
  if (k.p_used < 2) {
    put(0, pbits);
    put(static_cast<uint32_t>(k.p_single), pbits);
  } else {
    put_pt_lengths(k.p_len, np, pbits, -1, put);
  }
}

// Size in bits of a block with these statistics, tables included.
uint64_t block_bits(const Histogram& h, int np, int pbits, BlockCodes& k) {
  make_block_codes(h, np, k);
  uint64_t bits = 16;
  put_tables(k, np, pbits, [&](uint32_t, int n) { bits += static_cast<uint64_t>(n); });
  for (int i = 0; i < kNC; ++i) bits += static_cast<uint64_t>(h.c[i]) * k.c_len[i];
  for (int i = 0; i < np; ++i) bits += static_cast<uint64_t>(h.p[i]) * (k.p_len[i] + (i > 1 ? i - 1 : 0));
  return bits;
}

// The bytes at p as a little-endian number (whatever the machine's order, so that the same
// input finds the same matches everywhere).
inline uint64_t load_le64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

// Length of the common prefix of a and b, at most `max`.
inline int match_length(const uint8_t* a, const uint8_t* b, int max) {
  int n = 0;
#if (defined(__GNUC__) || defined(__clang__)) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  while (n + 8 <= max) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + (__builtin_ctzll(x ^ y) >> 3);
    n += 8;
  }
#endif
  while (n < max && a[n] == b[n]) ++n;
  return n;
}

// A match the parser may take at a position: `len` bytes from `dist` bytes back.
struct Candidate {
  int len;
  uint32_t dist;
};

class Compressor {
 public:
  Compressor(const EncodeFormat& f, Source& src, Sink& sink)
      : f_(f),
        window_(size_t{1} << f.window_bits),
        mask_(window_ - 1),
        hash_bits_(f.window_bits < 15 ? f.window_bits + 1 : 16),
        src_(src),
        size_(src.size()),
        out_(sink),
        buf_(window_ + kRead + kPad),
        head3_(size_t{1} << kHash3Bits),
        head4_(size_t{1} << hash_bits_),
        head6_(size_t{1} << hash_bits_),
        prev4_(window_),
        prev6_(window_),
        symbols_(kMaxBlockSymbols + kChunkSymbols) {
    block_hist_.clear();
    chunk_hist_.clear();
  }

  Error run(uint16_t* crc) {
    pos_ = end_ = window_;  // the history before the first byte stays empty
    if (!fill()) return error_;
    initial_costs();
    while (pos_ < end_ && error_ == Error::None) {
      if (!at_end_ && end_ - pos_ < kSegment + kMaxMatch && !fill()) break;
      parse_segment();
    }
    if (error_ != Error::None) return error_;
    end_chunk();
    flush_block();
    if (error_ != Error::None || !out_.finish()) return Error::Write;
    *crc = crc_;
    return Error::None;
  }

 private:
  static constexpr int kHash3Bits = 12;
  static constexpr size_t kRead = 256 * 1024;
  static constexpr size_t kPad = 16;
  // Positions parsed together: the path through them is chosen as a whole.
  static constexpr size_t kSegment = 2048;
  // A match this long is taken at once, ending the segment where it starts.
  static constexpr int kSufficient = 64;
  static constexpr int kMaxCandidates = 24;

  // ---- input: [0, pos_) history, [pos_, end_) still to code --------------------------------

  // Moves the last window of history to the front and reads as much as fits behind the data.
  // False on a read error (error_ says so).
  bool fill() {
    if (pos_ > window_) {
      const size_t shift = pos_ - window_;
      std::memmove(buf_.data(), buf_.data() + shift, end_ - shift);
      pos_ -= shift;
      end_ -= shift;
      for (std::vector<uint32_t>* t : {&head3_, &head4_, &head6_})
        for (uint32_t& v : *t) v = v > shift ? v - static_cast<uint32_t>(shift) : 0;
    }
    const size_t room = buf_.size() - kPad - end_;
    const uint64_t left = size_ - read_;
    const size_t want = left < room ? static_cast<size_t>(left) : room;
    if (want > 0) {
      const long long got = src_.read_at(read_, buf_.data() + end_, want);
      if (got < 0 || static_cast<size_t>(got) != want) {
        error_ = Error::Io;
        return false;
      }
      crc_ = crc16_update(crc_, buf_.data() + end_, want);
      end_ += want;
      read_ += want;
    }
    at_end_ = read_ == size_;
    return true;
  }

  // ---- match finder -------------------------------------------------------------------------
  //
  // Three hash tables over the bytes at each position: the latest position of each 3-byte
  // hash (near short matches), and chains through the positions of each 4-byte and each 6-byte
  // hash, nearest first. The 6-byte chains are short even where the 4-byte ones are long (text
  // made of few syllables), so long matches far back are found in a few steps. Chains link a
  // position to the previous one of its hash by the distance between them (0: none), which a
  // slide of the buffer leaves as it is.

  static uint32_t hash3(uint64_t v) { return (static_cast<uint32_t>(v & 0xFFFFFF) * 0x9E3779B1u) >> (32 - kHash3Bits); }
  uint32_t hash4(uint64_t v) const { return static_cast<uint32_t>(((v & 0xFFFFFFFF) * 0x9E3779B97F4A7C15ull) >> (64 - hash_bits_)); }
  uint32_t hash6(uint64_t v) const { return static_cast<uint32_t>(((v << 16) * 0x9E3779B97F4A7C15ull) >> (64 - hash_bits_)); }

  void insert(size_t p) {
    if (p + 6 > end_) {
      if (p + kMinMatch <= end_) head3_[hash3(load_le64(&buf_[p]))] = static_cast<uint32_t>(p);
      return;
    }
    const uint64_t v = load_le64(&buf_[p]);
    head3_[hash3(v)] = static_cast<uint32_t>(p);
    link(head4_[hash4(v)], prev4_, p);
    link(head6_[hash6(v)], prev6_, p);
  }

  void link(uint32_t& head, std::vector<uint16_t>& prev, size_t p) {
    const size_t d = p - head;
    prev[p & mask_] = head != 0 && d <= 0xFFFF ? static_cast<uint16_t>(d) : 0;
    head = static_cast<uint32_t>(p);
  }

  // The matches at p (before p is inserted), each longer than the one before, at most
  // kMaxCandidates; returns their count.
  int find(size_t p, Candidate* out) {
    const size_t avail = end_ - p;
    const int max = avail < kMaxMatch ? static_cast<int>(avail) : kMaxMatch;
    if (max < kMinMatch) return 0;
    const uint8_t* const b = buf_.data();
    const uint8_t* const cur = b + p;
    const size_t lowest = p - window_ > 0 ? p - window_ : 1;
    const uint64_t v = load_le64(cur);
    int n = 0;
    int probe = kMinMatch - 1;  // the longest match so far: only longer ones count
    auto consider = [&](size_t c) {
      const int len = match_length(b + c, cur, max);
      if (len <= probe) return false;
      probe = len;
      out[n].len = len;
      out[n].dist = static_cast<uint32_t>(p - c);
      return ++n == kMaxCandidates || len == max;
    };
    const uint32_t c3 = head3_[hash3(v)];
    if (c3 >= lowest && ((load_le64(b + c3) ^ v) & 0xFFFFFF) == 0 && consider(c3)) return finish_candidates(out, n);
    if (max < 4) return finish_candidates(out, n);
    const uint32_t v4 = static_cast<uint32_t>(v);
    size_t c = head4_[hash4(v)];
    for (int depth = f_.chain4; c >= lowest && depth > 0; --depth) {
      const uint8_t* const m = b + c;
      if (m[probe] == cur[probe] && static_cast<uint32_t>(load_le64(m)) == v4 && consider(c))
        return finish_candidates(out, n);
      const uint16_t d = prev4_[c & mask_];
      if (d == 0 || d > c - lowest) break;
      c -= d;
    }
    if (max < 6) return finish_candidates(out, n);
    const uint64_t v6 = v & 0xFFFFFFFFFFFFull;
    c = head6_[hash6(v)];
    for (int depth = f_.chain6; c >= lowest && depth > 0; --depth) {
      const uint8_t* const m = b + c;
      if (m[probe] == cur[probe] && (load_le64(m) & 0xFFFFFFFFFFFFull) == v6 && consider(c))
        return finish_candidates(out, n);
      const uint16_t d = prev6_[c & mask_];
      if (d == 0 || d > c - lowest) break;
      c -= d;
    }
    return finish_candidates(out, n);
  }

  // A longer match found later may also be nearer: shorter lengths then take its distance.
  static int finish_candidates(Candidate* out, int n) {
    for (int k = n - 1; k > 0; --k)
      if (out[k - 1].dist > out[k].dist) out[k - 1].dist = out[k].dist;
    return n;
  }

  // ---- parsing: the cheapest path through a segment --------------------------------------------
  //
  // cost_[i] is the cheapest way found to code the segment's first i bytes, and len_/dist_
  // the last step of that way (a literal has length 1). Each position relaxes the positions
  // its literal and its matches (every length up to each match's) reach; the path is then
  // read backwards from the segment's end. A match that reaches past the segment is cut there.

  void parse_segment() {
    const size_t start = pos_;
    size_t n = std::min(kSegment, end_ - start);
    cost_[0] = 0;
    for (size_t i = 1; i <= n; ++i) cost_[i] = INT32_MAX;
    Candidate cand[kMaxCandidates];
    for (size_t i = 0; i < n; ++i) {
      const size_t p = start + i;
      const int k = find(p, cand);
      insert(p);
      if (k > 0 && cand[k - 1].len >= kSufficient) {
        // Take the long match at once: the path up to here, then the match.
        emit_path(start, i);
        const Candidate& m = cand[k - 1];
        match(m.len, m.dist);
        for (size_t j = 1; j < static_cast<size_t>(m.len); ++j) insert(p + j);
        pos_ = p + static_cast<size_t>(m.len);
        return;
      }
      const int32_t c0 = cost_[i];
      const int32_t lit = c0 + lit_cost_[buf_[p]];
      if (lit < cost_[i + 1]) {
        cost_[i + 1] = lit;
        len_[i + 1] = 1;
      }
      const int room = static_cast<int>(n - i);
      int l = kMinMatch;
      for (int j = 0; j < k && l <= room; ++j) {
        const int32_t base = c0 + pos_cost_[position_code(cand[j].dist - 1)];
        const int top = std::min(cand[j].len, room);
        for (; l <= top; ++l) {
          const int32_t c = base + len_cost_[l - kMinMatch];
          if (c < cost_[i + l]) {
            cost_[i + l] = c;
            len_[i + l] = static_cast<uint16_t>(l);
            dist_[i + l] = cand[j].dist;
          }
        }
      }
    }
    emit_path(start, n);
    pos_ = start + n;
  }

  // Emits the cheapest path to segment position `to`.
  void emit_path(size_t start, size_t to) {
    size_t steps = 0;
    for (size_t i = to; i > 0; i -= len_[i]) path_[steps++] = static_cast<uint32_t>(i);
    while (steps > 0) {
      const uint32_t i = path_[--steps];
      if (len_[i] == 1)
        literal(buf_[start + i - 1]);
      else
        match(len_[i], dist_[i]);
    }
  }

  void literal(uint8_t c) {
    symbols_[count_++] = Symbol{c, 0};
    ++chunk_hist_.c[c];
    if (count_ - block_count_ == kChunkSymbols) end_chunk();
  }

  void match(int len, uint32_t dist) {
    const uint32_t d = dist - 1;
    symbols_[count_++] = Symbol{static_cast<uint16_t>(len + 253), static_cast<uint16_t>(d)};
    ++chunk_hist_.c[len + 253];
    ++chunk_hist_.p[position_code(d)];
    if (count_ - block_count_ == kChunkSymbols) end_chunk();
  }

  // ---- blocks ---------------------------------------------------------------------------------

  // The chunk just gathered joins the block, or the block is sent and the chunk starts the next.
  void end_chunk() {
    const size_t chunk = count_ - block_count_;
    if (chunk == 0) return;
    if (block_count_ == 0) {
      block_bits_ = block_bits(chunk_hist_, f_.np, f_.pbits, codes_);
      block_hist_ = chunk_hist_;
    } else {
      Histogram joined = block_hist_;
      joined.add(chunk_hist_);
      const uint64_t joined_bits = block_bits(joined, f_.np, f_.pbits, codes_);
      const uint64_t chunk_bits = block_bits(chunk_hist_, f_.np, f_.pbits, codes_);
      if (block_count_ + chunk > kMaxBlockSymbols || block_bits_ + chunk_bits < joined_bits) {
        const size_t sent = block_count_;
        flush_block();
        std::memmove(symbols_.data(), symbols_.data() + sent, chunk * sizeof(Symbol));
        count_ = chunk;
        block_bits_ = chunk_bits;
        block_hist_ = chunk_hist_;
      } else {
        block_bits_ = joined_bits;
        block_hist_ = joined;
      }
    }
    block_count_ = count_;
    chunk_hist_.clear();
    update_costs(block_hist_);
  }

  // Sends the symbols [0, block_count_) as one block.
  void flush_block() {
    if (block_count_ == 0) return;
    BlockCodes& k = codes_;
    make_block_codes(block_hist_, f_.np, k);
    BitWriter& w = out_;
    w.put(static_cast<uint32_t>(block_count_), 16);
    put_tables(k, f_.np, f_.pbits, [&](uint32_t v, int n) { w.put(v, n); });
    for (size_t i = 0; i < block_count_; ++i) {
      const Symbol s = symbols_[i];
      w.put(k.c_code[s.c], k.c_len[s.c]);
      if (s.c < 256) continue;
      const int p = position_code(s.d);
      w.put(k.p_code[p], k.p_len[p]);
      if (p > 1) w.put(s.d - (1u << (p - 1)), p - 1);
    }
    block_count_ = 0;
    block_hist_.clear();
    if (!w.ok()) error_ = Error::Write;
  }

  // ---- cost model: 1/16 bits per symbol from the statistics of the current block ----------------

  void initial_costs() {
    // Literals as the first bytes of the input are distributed; matches by a rough prior.
    uint32_t n[256] = {};
    const size_t sample = std::min<size_t>(end_ - pos_, 64 * 1024);
    for (size_t i = 0; i < sample; ++i) ++n[buf_[pos_ + i]];
    const int total = log2_16(static_cast<uint32_t>(sample) + 256);
    for (int c = 0; c < 256; ++c) lit_cost_[c] = std::max(16, total - log2_16(n[c] + 1));
    for (int l = 0; l < kMaxMatch - kMinMatch + 1; ++l) len_cost_[l] = 5 * 16 + log2_16(static_cast<uint32_t>(l + 1));
    for (int p = 0; p < f_.np; ++p) pos_cost_[p] = 4 * 16 + (p > 1 ? (p - 1) * 16 : 0);
  }

  void update_costs(const Histogram& h) {
    uint32_t c_total = 0, p_total = 0;
    for (int i = 0; i < kNC; ++i) c_total += h.c[i];
    for (int i = 0; i < f_.np; ++i) p_total += h.p[i];
    const int ct = log2_16(c_total + kNC), pt = log2_16(p_total + static_cast<uint32_t>(f_.np));
    auto cost = [](int total, uint32_t n) { return std::min(16 * 16, std::max(16, total - log2_16(n + 1))); };
    for (int c = 0; c < 256; ++c) lit_cost_[c] = cost(ct, h.c[c]);
    for (int l = 0; l < kMaxMatch - kMinMatch + 1; ++l) len_cost_[l] = cost(ct, h.c[256 + l]);
    for (int p = 0; p < f_.np; ++p) pos_cost_[p] = cost(pt, h.p[p]) + (p > 1 ? (p - 1) * 16 : 0);
  }

  const EncodeFormat& f_;
  const size_t window_, mask_;
  const int hash_bits_;
  Source& src_;
  const uint64_t size_;
  BitWriter out_;
  uint64_t read_ = 0;
  bool at_end_ = false;
  uint16_t crc_ = 0;
  Error error_ = Error::None;

  std::vector<uint8_t> buf_;
  size_t pos_ = 0, end_ = 0;
  std::vector<uint32_t> head3_, head4_, head6_;  // positions in buf_, 0 for none
  std::vector<uint16_t> prev4_, prev6_;          // distance to the previous position of the hash

  int32_t cost_[kSegment + 1];
  uint16_t len_[kSegment + 1];
  uint32_t dist_[kSegment + 1];
  uint32_t path_[kSegment + 1];

  int lit_cost_[256];
  int len_cost_[kMaxMatch - kMinMatch + 1];
  int pos_cost_[kMaxNP];

  std::vector<Symbol> symbols_;  // the block [0, block_count_), then the chunk [.., count_)
  size_t count_ = 0, block_count_ = 0;
  Histogram block_hist_, chunk_hist_;
  uint64_t block_bits_ = 0;
  BlockCodes codes_;
};

}  // namespace
}  // namespace detail

Error encode(Method method, Source& src, Sink& sink, uint16_t* crc) {
  *crc = 0;
  for (const detail::EncodeFormat& f : detail::kFormats) {
    if (f.method != method) continue;
    // The compressor's tables are large: on the heap, not on the stack.
    auto c = std::make_unique<detail::Compressor>(f, src, sink);
    return c->run(crc);
  }
  return Error::UnsupportedMethod;
}

}  // namespace lha
