// The compressor of -lh5-, -lh6- and -lh7-: LZ77 over the method's window, parsed for the
// fewest bits (lz_parse.cpp), in blocks whose Huffman codes come from the block's own symbols.
//
// The input is parsed in pieces of 512 KiB, each with the window before it as history, and
// so the pieces can be parsed side by side on the machine's cores: the output is the same
// whatever their number. The symbols then go to the blocks in order, on this thread.
//
// Blocks: symbols are gathered in chunks of a few thousand. A chunk joins the current block
// unless sending it as a block of its own (with its own tables) comes out smaller, so a block
// ends where the data changes its character (and at the 65535 symbols a block can count).
#include <algorithm>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "bitwriter.h"
#include "encoder.h"
#include "huffman_encode.h"
#include "lha/crc16.h"
#include "lha/writer.h"

namespace lha {
namespace detail {
namespace {

constexpr EncodeFormat kFormats[] = {
    {Method::Lh5, 13, 14, 4, 2, 2},
    {Method::Lh6, 15, 16, 5, 2, 2},
    {Method::Lh7, 16, 17, 5, 2, 2},
};

constexpr int kNT = 19;  // code length codes
constexpr int kCBits = 9, kTBits = 5;
constexpr size_t kMaxBlockSymbols = 65535;  // the block's 16-bit symbol count
constexpr size_t kChunkSymbols = 4096;
constexpr size_t kPiece = 512 * 1024;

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
// the c lengths (t), and of the position code (p). A t or p code with fewer than two symbols
// is sent as its symbol alone (`single`); the c code never is (see make_block_codes).
struct BlockCodes {
  uint8_t c_len[kNC], t_len[kNT], p_len[kMaxNP];
  uint16_t c_code[kNC], t_code[kNT], p_code[kMaxNP];
  uint32_t t_freq[kNT];
  int c_used, t_used, p_used;
  int t_single, p_single;
  int t_count, p_count;  // lengths sent (the last ones that are zero left out)
  unsigned form;
};

// Other ways to send a block's tables, each some bits longer, which decoders read alike. The
// stream's last block takes one where the stream would otherwise end on a byte boundary (see
// BlockCoder::finish).
enum TableForm : unsigned {
  kExtraPositionZero = 1,    // one more position code length, a zero
  kExplicitLengthZeros = 2,  // the zero lengths after the third code length code sent one by one
  kExtraLengthZero = 4,      // one more code length code length, a zero
  kRealPositionCode = 8,     // a position code of one symbol (or none) sent as two of one bit
  kForms = 16,
};

int first_used(const uint32_t* freq, int n) {
  for (int i = 0; i < n; ++i)
    if (freq[i]) return i;
  return 0;
}

int length_count(const uint8_t* len, int n) {
  while (n > 0 && len[n - 1] == 0) --n;
  return n;
}

// The c lengths as code length symbols: 0 one zero length, 1 a run of 3-18 (4 more bits),
// 2 a run of 20-531 (9 more bits), 3-18 the lengths 1-16. Calls emit(symbol, extra bits,
// count of extra bits).
template <class Emit>
void code_c_lengths(const uint8_t* c_len, Emit emit) {
  const int n = length_count(c_len, kNC);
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

// A code of two symbols of one bit each: `used`, and 0 (or 1 when `used` is 0).
void two_of_one_bit(uint8_t* len, int used) { len[used] = len[used == 0 ? 1 : 0] = 1; }

// The codes of a block with these statistics, to be sent in `form`; false when the form does
// not apply to them.
bool make_block_codes(const Histogram& h, int np, unsigned form, BlockCodes& k) {
  std::memset(&k, 0, sizeof k);
  k.form = form;
  // A c code of one symbol would be sent as that symbol alone, each symbol then taking no
  // bits. Not every decoder reads such a block, so it gets a second code of one bit.
  k.c_used = make_code_lengths(h.c, kNC, kMaxCodeLength, k.c_len);
  if (k.c_used < 2) {
    two_of_one_bit(k.c_len, first_used(h.c, kNC));
    k.c_used = 2;
  }
  code_c_lengths(k.c_len, [&](int sym, int, int) { ++k.t_freq[sym]; });
  k.t_used = make_code_lengths(k.t_freq, kNT, kMaxCodeLength, k.t_len);
  k.t_single = first_used(k.t_freq, kNT);
  k.t_count = length_count(k.t_len, kNT);
  make_codes(k.t_len, kNT, k.t_code);
  make_codes(k.c_len, kNC, k.c_code);
  k.p_used = make_code_lengths(h.p, np, kMaxCodeLength, k.p_len);
  k.p_single = first_used(h.p, np);
  if (form & kRealPositionCode) {
    if (k.p_used >= 2) return false;
    two_of_one_bit(k.p_len, k.p_single);
    k.p_used = 2;
  }
  k.p_count = length_count(k.p_len, np);
  make_codes(k.p_len, np, k.p_code);
  if (form & kExtraPositionZero) {
    if (k.p_used < 2 || k.p_count == np) return false;
    ++k.p_count;
  }
  if ((form & kExplicitLengthZeros) && (k.t_used < 2 || k.t_count <= 3 || k.t_len[3] != 0)) return false;
  if (form & kExtraLengthZero) {
    // Below 6 the zero would go into the count of zeros after the third length, for no bit.
    if (k.t_used < 2 || k.t_count < 6 || k.t_count == kNT) return false;
    ++k.t_count;
  }
  return true;
}

// Lengths of the code length code or of the position code: their count, then 3 bits each
// (7 and more: 7, then a one bit per length above 7 and a zero bit), and for the code length
// code a 2-bit count of zero lengths right after the third (0 with `explicit_zeros`, which
// sends them as lengths).
template <class Put>
void put_pt_lengths(const uint8_t* len, int n, int nbits, int special, bool explicit_zeros, Put put) {
  put(static_cast<uint32_t>(n), nbits);
  for (int i = 0; i < n;) {
    const int k = len[i++];
    if (k <= 6)
      put(static_cast<uint32_t>(k), 3);
    else
      put((1u << (k - 3)) - 2, k - 3);
    if (i == special) {
      int zeros = 0;
      while (!explicit_zeros && zeros < 3 && i < n && len[i] == 0) {
        ++i;
        ++zeros;
      }
      put(static_cast<uint32_t>(zeros), 2);
    }
  }
}

// The block's tables, as the decoders read them after the symbol count.
template <class Put>
void put_tables(const BlockCodes& k, int pbits, Put put) {
  if (k.t_used < 2) {
    put(0, kTBits);
    put(static_cast<uint32_t>(k.t_single), kTBits);
  } else {
    put_pt_lengths(k.t_len, k.t_count, kTBits, 3, (k.form & kExplicitLengthZeros) != 0, put);
  }
  put(static_cast<uint32_t>(length_count(k.c_len, kNC)), kCBits);
  code_c_lengths(k.c_len, [&](int sym, int extra, int extra_bits) {
    put(k.t_code[sym], k.t_len[sym]);
    if (extra_bits) put(static_cast<uint32_t>(extra), extra_bits);
  });
  if (k.p_used < 2) {
    put(0, pbits);
    put(static_cast<uint32_t>(k.p_single), pbits);
  } else {
    put_pt_lengths(k.p_len, k.p_count, pbits, -1, false, put);
  }
}

// Size in bits of a block with these statistics, tables included, sent in `form` (which must
// apply).
uint64_t block_bits(const Histogram& h, int np, int pbits, unsigned form, BlockCodes& k) {
  make_block_codes(h, np, form, k);
  uint64_t bits = 16;
  put_tables(k, pbits, [&](uint32_t, int n) { bits += static_cast<uint64_t>(n); });
  for (int i = 0; i < kNC; ++i) bits += static_cast<uint64_t>(h.c[i]) * k.c_len[i];
  for (int i = 0; i < np; ++i) bits += static_cast<uint64_t>(h.p[i]) * (k.p_len[i] + (i > 1 ? i - 1 : 0));
  return bits;
}

// Turns symbols into blocks.
class BlockCoder {
 public:
  BlockCoder(const EncodeFormat& f, Sink& sink) : f_(f), out_(sink), symbols_(kMaxBlockSymbols + kChunkSymbols) {
    block_hist_.clear();
    chunk_hist_.clear();
  }

  void add(const std::vector<Symbol>& symbols) {
    for (const Symbol s : symbols) {
      symbols_[count_++] = s;
      ++chunk_hist_.c[s.c];
      if (s.c >= 256) ++chunk_hist_.p[position_code(s.d)];
      if (count_ - block_count_ == kChunkSymbols) end_chunk();
    }
  }

  // Sends what is left. False when the sink refused data.
  //
  // The stream ends neither on a byte boundary nor with a byte to spare: some decoders stop
  // a code early when its last bit is the last bit of the stream, and others read a byte
  // past the last code as the start of another block. So the last block is sent in the first
  // table form that leaves the stream's last byte partly used.
  bool finish() {
    end_chunk();
    if (block_count_ > 0) {
      for (unsigned form = 0; form < kForms; ++form) {
        BlockCodes k;
        if (!make_block_codes(block_hist_, f_.np, form, k)) continue;
        if ((out_.bits() + block_bits(block_hist_, f_.np, f_.pbits, form, k)) % 8 != 0) {
          flush_block(form);
          break;
        }
      }
      flush_block(0);  // no form left the last byte partly used (if it was sent, nothing is left)
    }
    return out_.finish();
  }

  bool ok() const { return out_.ok(); }

 private:
  // The chunk just gathered joins the block, or the block is sent and the chunk starts the next.
  void end_chunk() {
    const size_t chunk = count_ - block_count_;
    if (chunk == 0) return;
    if (block_count_ == 0) {
      block_bits_ = block_bits(chunk_hist_, f_.np, f_.pbits, 0, codes_);
      block_hist_ = chunk_hist_;
    } else {
      Histogram joined = block_hist_;
      joined.add(chunk_hist_);
      const uint64_t joined_bits = block_bits(joined, f_.np, f_.pbits, 0, codes_);
      const uint64_t chunk_bits = block_bits(chunk_hist_, f_.np, f_.pbits, 0, codes_);
      if (block_count_ + chunk > kMaxBlockSymbols || block_bits_ + chunk_bits < joined_bits) {
        const size_t sent = block_count_;
        flush_block(0);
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
  }

  // Sends the symbols [0, block_count_) as one block, its tables in `form`.
  void flush_block(unsigned form) {
    if (block_count_ == 0) return;
    BlockCodes& k = codes_;
    make_block_codes(block_hist_, f_.np, form, k);
    BitWriter& w = out_;
    w.put(static_cast<uint32_t>(block_count_), 16);
    put_tables(k, f_.pbits, [&](uint32_t v, int n) { w.put(v, n); });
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
  }

  const EncodeFormat& f_;
  BitWriter out_;
  std::vector<Symbol> symbols_;  // the block [0, block_count_), then the chunk [.., count_)
  size_t count_ = 0, block_count_ = 0;
  Histogram block_hist_, chunk_hist_;
  uint64_t block_bits_ = 0;
  BlockCodes codes_;
};

// One piece of the input on its way: its bytes (a zero byte, the history, the piece, 8 bytes
// of padding), its parser and its symbols.
struct Piece {
  explicit Piece(const EncodeFormat& f) : parser(f) {}
  std::vector<uint8_t> bytes;
  size_t begin = 0, end = 0;
  Parser parser;
  std::vector<Symbol> symbols;
  std::future<void> job;
  void parse() { parser.parse(bytes.data(), 1, begin, end, symbols); }
};

// How many pieces are parsed at once.
unsigned parallel_pieces(uint64_t size, unsigned threads) {
  const uint64_t pieces = (size + kPiece - 1) / kPiece;
  unsigned n = threads ? threads : std::thread::hardware_concurrency();
  if (n == 0) n = 1;
  if (n > 8) n = 8;
  return pieces < n ? static_cast<unsigned>(pieces) : n;
}

Error compress(const EncodeFormat& f, Source& src, Sink& sink, uint16_t* crc, unsigned threads) {
  const uint64_t size = src.size();
  const size_t window = size_t{1} << f.window_bits;
  const unsigned lanes = std::max(1u, parallel_pieces(size, threads));
  std::vector<std::unique_ptr<Piece>> lane;
  for (unsigned i = 0; i < lanes; ++i) lane.push_back(std::make_unique<Piece>(f));
  auto blocks = std::make_unique<BlockCoder>(f, sink);
  std::vector<uint8_t> history;  // the last window of bytes read
  uint64_t read = 0;
  uint16_t c = 0;
  uint64_t started = 0, finished = 0;
  Error err = Error::None;
  auto finish_one = [&]() {
    Piece& p = *lane[finished++ % lanes];
    if (p.job.valid()) p.job.get();
    if (err == Error::None) {
      blocks->add(p.symbols);
      if (!blocks->ok()) err = Error::Write;
    }
  };
  while (err == Error::None && read < size) {
    if (started - finished == lanes) finish_one();
    if (err != Error::None) break;
    Piece& p = *lane[started++ % lanes];
    const size_t n = size - read < kPiece ? static_cast<size_t>(size - read) : kPiece;
    p.bytes.resize(1 + history.size() + n + 8);
    p.bytes[0] = 0;
    std::copy(history.begin(), history.end(), p.bytes.begin() + 1);
    p.begin = 1 + history.size();
    p.end = p.begin + n;
    std::fill(p.bytes.begin() + static_cast<std::ptrdiff_t>(p.end), p.bytes.end(), 0);
    const long long got = src.read_at(read, p.bytes.data() + p.begin, n);
    if (got < 0 || static_cast<size_t>(got) != n) {
      err = Error::Io;
      break;
    }
    c = crc16_update(c, p.bytes.data() + p.begin, n);
    read += n;
    const size_t keep = std::min(window, p.end - 1);
    history.assign(p.bytes.begin() + static_cast<std::ptrdiff_t>(p.end - keep),
                   p.bytes.begin() + static_cast<std::ptrdiff_t>(p.end));
    if (lanes == 1) {
      p.parse();
      continue;
    }
    try {
      p.job = std::async(std::launch::async, [&p] { p.parse(); });
    } catch (...) {
      p.parse();  // no thread to be had: parsed here
    }
  }
  while (finished < started) finish_one();
  if (err != Error::None) return err;
  if (!blocks->finish()) return Error::Write;
  *crc = c;
  return Error::None;
}

}  // namespace
}  // namespace detail

Error encode(Method method, Source& src, Sink& sink, uint16_t* crc, unsigned threads) {
  *crc = 0;
  for (const detail::EncodeFormat& f : detail::kFormats)
    if (f.method == method) return detail::compress(f, src, sink, crc, threads);
  return Error::UnsupportedMethod;
}

}  // namespace lha
