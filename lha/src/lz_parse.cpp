// The parser of the compressor: matches from hash tables, and the cheapest path of literals
// and matches through the input, priced by the statistics of the symbols chosen so far.
#include <algorithm>
#include <cstring>
#include <memory>

#include "encoder.h"

namespace lha {
namespace detail {
namespace {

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

constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
constexpr int kHash3Bits = 12;
// Positions parsed together: the path through them is chosen as a whole.
constexpr size_t kSegment = 2048;
// A match this long is taken as soon as it is found.
constexpr int kSufficient = 32;
constexpr int kMaxCandidates = 16;
// The prices follow the symbols chosen: recomputed after this many, from counts that halve
// each time (so that they follow the data as it changes).
constexpr uint32_t kPriceSymbols = 4096;
// Bytes of history parsed to learn the prices before a piece.
constexpr size_t kWarmUp = 16 * 1024;

// A match the parser may take: `len` bytes from `dist` bytes back.
struct Candidate {
  int len;
  uint32_t dist;
};

}  // namespace

struct Parser::State {
  explicit State(const EncodeFormat& format)
      : f(format),
        window(size_t{1} << f.window_bits),
        mask(window - 1),
        hash_bits(f.window_bits < 15 ? f.window_bits + 1 : 16),
        head3(size_t{1} << kHash3Bits),
        head4(size_t{1} << hash_bits),
        head6(size_t{1} << hash_bits),
        prev4(window),
        prev6(window) {}

  const EncodeFormat f;
  const size_t window, mask;
  const int hash_bits;

  // ---- match finder -------------------------------------------------------------------------
  //
  // Three hash tables over the bytes at each position: the latest position of each 3-byte
  // hash (near short matches), and chains through the positions of each 4-byte and of each
  // 6-byte hash, nearest first, of which the first few are tried. The 6-byte chains
  // find long matches far back even in text made of few syllables, whose 4-byte chains are
  // long. A chain links a position to the previous one of its hash by their distance (0: none).
  std::vector<uint32_t> head3, head4, head6;  // positions, 0 for none
  std::vector<uint16_t> prev4, prev6;

  const uint8_t* data = nullptr;
  size_t end = 0;

  static uint32_t hash3(uint64_t v) { return (static_cast<uint32_t>(v & 0xFFFFFF) * 0x9E3779B1u) >> (32 - kHash3Bits); }
  uint32_t hash4(uint64_t v) const { return static_cast<uint32_t>(((v & 0xFFFFFFFF) * kMul) >> (64 - hash_bits)); }
  uint32_t hash6(uint64_t v) const { return static_cast<uint32_t>(((v << 16) * kMul) >> (64 - hash_bits)); }

  static void link(uint32_t& head, uint16_t* prev, size_t at, size_t p) {
    const size_t d = p - head;
    prev[at] = head != 0 && d <= 0xFFFF ? static_cast<uint16_t>(d) : 0;
    head = static_cast<uint32_t>(p);
  }

  void insert(size_t p) {
    const uint64_t v = load_le64(data + p);
    head3[hash3(v)] = static_cast<uint32_t>(p);
    link(head4[hash4(v)], prev4.data(), p & mask, p);
    link(head6[hash6(v)], prev6.data(), p & mask, p);
  }

  // Inserts p and finds its matches: each longer than the one before, nearest first for each
  // length. Returns their count.
  int search(size_t p, Candidate* out) {
    const uint8_t* const b = data;
    const uint8_t* const cur = b + p;
    const uint64_t v = load_le64(cur);
    uint32_t& h3 = head3[hash3(v)];
    uint32_t& h4 = head4[hash4(v)];
    uint32_t& h6 = head6[hash6(v)];
    const size_t c3 = h3, c4 = h4, c6 = h6;
    h3 = static_cast<uint32_t>(p);
    const size_t at = p & mask;
    uint16_t* const p4 = prev4.data();
    uint16_t* const p6 = prev6.data();
    // The links of p go in only after its search: the slot may still hold one the search needs.
    const uint16_t d4 = static_cast<uint16_t>(c4 != 0 && p - c4 <= 0xFFFF ? p - c4 : 0);
    const uint16_t d6 = static_cast<uint16_t>(c6 != 0 && p - c6 <= 0xFFFF ? p - c6 : 0);
    h4 = h6 = static_cast<uint32_t>(p);

    const size_t avail = end - p;
    const int max = avail < kMaxMatch ? static_cast<int>(avail) : kMaxMatch;
    const size_t lowest = p > window ? p - window : 1;
    int n = 0;
    int probe = kMinMatch - 1;  // the longest match so far: only longer ones count
    // Takes a candidate that passed the quick checks; true once nothing longer can come.
    auto consider = [&](size_t c) {
      const int len = match_length(b + c, cur, max);
      if (len <= probe) return false;
      probe = len;
      out[n].len = len;
      out[n].dist = static_cast<uint32_t>(p - c);
      return ++n == kMaxCandidates || len == max;
    };
    bool done = max < kMinMatch;
    if (!done && c3 >= lowest && ((load_le64(b + c3) ^ v) & 0xFFFFFF) == 0) done = consider(c3);
    if (!done && max >= 4) {
      const uint32_t v4 = static_cast<uint32_t>(v);
      size_t c = c4;
      for (int depth = f.chain4; c >= lowest && depth > 0; --depth) {
        const uint8_t* const m = b + c;
        if (m[probe] == cur[probe] && static_cast<uint32_t>(load_le64(m)) == v4 && (done = consider(c))) break;
        const size_t d = p4[c & mask];
        if (d == 0 || d > c - lowest) break;
        c -= d;
      }
    }
    if (!done && max >= 6) {
      const uint64_t v6 = v & 0xFFFFFFFFFFFFull;
      size_t c = c6;
      for (int depth = f.chain6; c >= lowest && depth > 0; --depth) {
        const uint8_t* const m = b + c;
        if (m[probe] == cur[probe] && (load_le64(m) & 0xFFFFFFFFFFFFull) == v6 && consider(c)) break;
        const size_t d = p6[c & mask];
        if (d == 0 || d > c - lowest) break;
        c -= d;
      }
    }
    p4[at] = d4;
    p6[at] = d6;
    // A longer match found later may also be nearer: shorter lengths then take its distance.
    for (int k = n - 1; k > 0; --k)
      if (out[k - 1].dist > out[k].dist) out[k - 1].dist = out[k].dist;
    return n;
  }

  // ---- prices (1/16 bits) of literals, match lengths and positions -----------------------------

  int lit_cost[256];
  int len_cost[kMaxMatch - kMinMatch + 1];
  int pos_cost[kMaxNP];
  uint32_t count_c[kNC];
  uint32_t count_p[kMaxNP];
  uint32_t since_prices = 0;
  uint32_t next_prices = 256;  // symbols until the next update: few at first, then kPriceSymbols

  // Before any symbol: literals as the piece's first bytes are distributed, matches by a
  // rough guess.
  void initial_prices(const uint8_t* p, size_t n) {
    uint32_t freq[256] = {};
    n = std::min<size_t>(n, 64 * 1024);
    for (size_t i = 0; i < n; ++i) ++freq[p[i]];
    const int total = log2_16(static_cast<uint32_t>(n) + 256);
    for (int c = 0; c < 256; ++c) lit_cost[c] = std::max(16, total - log2_16(freq[c] + 1));
    for (int l = 0; l < kMaxMatch - kMinMatch + 1; ++l) len_cost[l] = 5 * 16 + log2_16(static_cast<uint32_t>(l + 1));
    for (int k = 0; k < f.np; ++k) pos_cost[k] = 4 * 16 + (k > 1 ? (k - 1) * 16 : 0);
    std::fill(count_c, count_c + kNC, 0);
    std::fill(count_p, count_p + kMaxNP, 0);
    since_prices = 0;
    next_prices = 256;
  }

  // Each symbol costs about log2(total / its count) bits (at least one, at most 16), and a
  // position its extra bits besides.
  void update_prices() {
    uint32_t c_total = 0, p_total = 0;
    for (int i = 0; i < kNC; ++i) c_total += count_c[i];
    for (int i = 0; i < f.np; ++i) p_total += count_p[i];
    const int ct = log2_16(c_total + kNC), pt = log2_16(p_total + static_cast<uint32_t>(f.np));
    auto price = [](int total, uint32_t n) { return std::min(16 * 16, std::max(16, total - log2_16(n + 1))); };
    for (int c = 0; c < 256; ++c) lit_cost[c] = price(ct, count_c[c]);
    for (int l = 0; l < kMaxMatch - kMinMatch + 1; ++l) len_cost[l] = price(ct, count_c[256 + l]);
    for (int k = 0; k < f.np; ++k) pos_cost[k] = price(pt, count_p[k]) + (k > 1 ? (k - 1) * 16 : 0);
    for (uint32_t& c : count_c) c >>= 1;
    for (uint32_t& c : count_p) c >>= 1;
    since_prices = 0;
    next_prices = std::min(2 * next_prices, kPriceSymbols);
  }

  // ---- output ---------------------------------------------------------------------------------

  Symbol* out = nullptr;  // room for a symbol per byte of the piece
  size_t out_count = 0;

  void literal(uint8_t c) {
    out[out_count++] = Symbol{c, 0};
    ++count_c[c];
    if (++since_prices == next_prices) update_prices();
  }

  void match(int len, uint32_t dist) {
    const uint32_t d = dist - 1;
    out[out_count++] = Symbol{static_cast<uint16_t>(len + 253), static_cast<uint16_t>(d)};
    ++count_c[len + 253];
    ++count_p[position_code(d)];
    if (++since_prices == next_prices) update_prices();
  }

  // ---- the cheapest path through a segment ------------------------------------------------------
  //
  // opt[i] is the cheapest way found to code the segment's first i bytes: its price in the
  // upper 32 bits, its last step below (length << 16 | distance - 1; a literal has length 1),
  // so that keeping the cheaper of two ways is one comparison. Each position relaxes the
  // positions its literal and its matches (every length up to each match's) reach; the path is
  // then read backwards from the segment's end. A match reaching past the segment is cut there.

  uint64_t opt[kSegment + 1];
  uint32_t path[kSegment + 1];

  static uint64_t way(int32_t price, uint32_t len, uint32_t dist) {
    return static_cast<uint64_t>(price) << 32 | len << 16 | (dist - 1);
  }

  // Parses from `start`; returns where the next segment starts.
  size_t parse_segment(size_t start) {
    const size_t n = std::min(kSegment, end - start);
    uint64_t* const o = opt;
    o[0] = 0;
    std::fill(o + 1, o + n + 1, UINT64_MAX);
    Candidate cand[kMaxCandidates];
    for (size_t i = 0; i < n; ++i) {
      const size_t p = start + i;
      const int k = search(p, cand);
      if (k > 0 && cand[k - 1].len >= kSufficient) {
        // Taken at once: the path up to here, then the match.
        emit_path(start, i);
        const Candidate& m = cand[k - 1];
        match(m.len, m.dist);
        for (size_t j = 1; j < static_cast<size_t>(m.len); ++j) insert(p + j);
        return p + static_cast<size_t>(m.len);
      }
      const int32_t c0 = static_cast<int32_t>(o[i] >> 32);
      o[i + 1] = std::min(o[i + 1], way(c0 + lit_cost[data[p]], 1, 1));
      const int room = static_cast<int>(n - i);
      int l = kMinMatch;
      for (int j = 0; j < k && l <= room; ++j) {
        const int32_t base = c0 + pos_cost[position_code(cand[j].dist - 1)];
        const uint64_t step = way(base, 0, cand[j].dist);
        const int top = std::min(cand[j].len, room);
        for (; l <= top; ++l)
          o[i + l] = std::min(
              o[i + l], step + (static_cast<uint64_t>(len_cost[l - kMinMatch]) << 32 | static_cast<uint32_t>(l) << 16));
      }
    }
    emit_path(start, n);
    return start + n;
  }

  // Emits the cheapest path to segment position `to`.
  void emit_path(size_t start, size_t to) {
    size_t steps = 0;
    for (size_t i = to; i > 0; i -= opt[i] >> 16 & 0x1FF) path[steps++] = static_cast<uint32_t>(i);
    while (steps > 0) {
      const uint32_t i = path[--steps];
      const uint32_t len = opt[i] >> 16 & 0x1FF;
      if (len == 1)
        literal(data[start + i - 1]);
      else
        match(static_cast<int>(len), (opt[i] & 0xFFFF) + 1);
    }
  }

  void parse(const uint8_t* bytes, size_t history, size_t begin, size_t stop, std::vector<Symbol>& symbols) {
    data = bytes;
    end = stop;
    symbols.resize(stop - history);  // a symbol per byte at most, warm-up included
    out = symbols.data();
    out_count = 0;
    for (std::vector<uint32_t>* t : {&head3, &head4, &head6}) std::fill(t->begin(), t->end(), 0);
    initial_prices(bytes + begin, stop - begin);
    // The prices are first learnt on the end of the history, parsed as if it were input.
    const size_t warm = begin - history > kWarmUp ? begin - kWarmUp : history;
    for (size_t p = history; p < warm; ++p) insert(p);
    if (warm < begin) {
      end = begin;
      for (size_t p = warm; p < begin;) p = parse_segment(p);
      end = stop;
      out_count = 0;
    }
    for (size_t p = begin; p < stop;) p = parse_segment(p);
    symbols.resize(out_count);
  }
};

Parser::Parser(const EncodeFormat& f) : s_(new State(f)) {}

Parser::~Parser() { delete s_; }

void Parser::parse(const uint8_t* data, size_t history, size_t begin, size_t end, std::vector<Symbol>& out) {
  s_->parse(data, history, begin, end, out);
}

}  // namespace detail
}  // namespace lha
