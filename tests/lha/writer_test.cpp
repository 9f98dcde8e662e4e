// Unit tests of the writer, built with AddressSanitizer and UBSan: the compressor's output read
// back by our decoder for inputs that reach its edges (windows, blocks, pieces, runs), the level
// 2 headers read back by our reader, and the faults it must report.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "lha/archive.h"
#include "lha/crc16.h"
#include "lha/writer.h"
#include "lha_writer.h"

namespace {

// The methods each encoder test runs through; their windows are 8, 32 and 64 KiB, the sizes the
// inputs below aim at.
const lha::Method kMethods[] = {lha::Method::Lh5, lha::Method::Lh6, lha::Method::Lh7};

// A linear congruential generator, so every input is the same on every run; next() drops the low 8
// bits of the state, whose periods are short in such a generator.
struct Random {
  uint32_t x;
  explicit Random(uint32_t seed) : x(seed) {}
  uint32_t next() {
    x = x * 1103515245u + 12345u;
    return x >> 8;
  }
  std::string bytes(size_t n) {
    std::string s(n, '\0');
    // Each byte is bits 8 to 15 of the state, as the cast keeps only the low byte of next().
    for (char& c : s) c = static_cast<char>(next());
    return s;
  }
};

// Words of a few syllables, as in text.
std::string text(size_t n, uint32_t seed) {
  static const char* const syl[] = {"ka", "shi", "tsu", "ne", "mo", "ra", "n", "to", "wa", "ki"};
  Random r(seed);
  std::vector<std::string> words;
  for (int i = 0; i < 500; ++i) {
    std::string w;
    // Each of the 500 words has 1 to 4 syllables from 10, so words repeat often and most matches
    // are short and near, as in real text.
    for (uint32_t k = 0, m = 1 + r.next() % 4; k < m; ++k) w += syl[r.next() % 10];
    words.push_back(w);
  }
  std::string s;
  while (s.size() < n) s += words[r.next() % words.size()] + (r.next() % 12 ? " " : ".\n");
  // Cut to exactly n bytes, even mid-word, so the sizes one around each window come out exact.
  s.resize(n);
  return s;
}

// Random bytes with copies of themselves from `distance` back.
std::string echoes(size_t n, size_t distance, uint32_t seed) {
  Random r(seed);
  // The first min(n, distance) bytes are random; every later byte equals the one distance back,
  // appended in chunks of at most 300, so echoes(24576, 8192, s) is 8192 random bytes repeated
  // three times; with n at or below distance nothing repeats.
  std::string s = r.bytes(std::min(n, distance));
  while (s.size() < n) s += s.substr(s.size() - distance, std::min<size_t>(300, n - s.size()));
  return s;
}

struct Input {
  std::string label;
  std::string data;
};

// The inputs that reach the edges of the compressor.
std::vector<Input> inputs() {
  Random r(7);
  // 1 + 256 * 20 is 5121 bytes of 'y': one literal and then twenty copies of 256, the longest
  // match of these methods; the 100 extra bytes leave a final match of 100 cut short by the end of
  // the input.
  std::vector<Input> in = {
      {"empty", ""},
      {"one byte", "A"},
      {"three bytes", "abc"},
      {"all one byte", std::string(100000, 'x')},
      {"zeros", std::string(70000, '\0')},
      {"random", r.bytes(70000)},
      {"text", text(150000, 3)},
      // A run whose last match is the longest there is and ends with the input.
      {"run ending in a longest match", r.bytes(1000) + std::string(1 + 256 * 20, 'y')},
      {"run ending in a cut match", r.bytes(1000) + std::string(1 + 256 * 20 + 100, 'y')},
      // Every byte once after a run: the literal code gets all 256 literals.
      {"every byte", std::string(5000, 'q')},
  };
  // Appends the bytes 0 to 255 to the last input, the 5000 'q's.
  for (int c = 0; c < 256; ++c) in.back().data += static_cast<char>(c);
  // Matches right at each window's reach (and one past it), sizes around each window.
  for (size_t w : {size_t{8192}, size_t{32768}, size_t{65536}}) {
    // echoes(3w, w) repeats exactly w back, e.g. 8192 for -lh5-; the w + 1 input puts every repeat
    // one byte farther.
    in.push_back({"echo at " + std::to_string(w), echoes(3 * w, w, static_cast<uint32_t>(w))});
    in.push_back({"echo past " + std::to_string(w), echoes(3 * w, w + 1, static_cast<uint32_t>(w + 1))});
    // Text sizes one below, at and one above each window.
    for (size_t n : {w - 1, w, w + 1})
      in.push_back({"text of " + std::to_string(n), text(n, static_cast<uint32_t>(n))});
  }
  // Around a block's 65535 symbols (random bytes are about a literal each).
  for (size_t n : {65535u, 65536u, 65537u}) in.push_back({"random of " + std::to_string(n), r.bytes(n)});
  // Around the 512 KiB pieces parsed apart, with repeats across their borders.
  for (size_t n : {524287u, 524288u, 524289u}) in.push_back({"echoes of " + std::to_string(n), echoes(n, 40000, 11)});
  // 1200000 bytes spans three pieces of 524288, the last one partial.
  in.push_back({"pieces of text", text(1200000, 5)});
  return in;
}

// Returns whatever reached the sink, even after an error; *err and *crc receive the encoder's
// results.
std::string compress(lha::Method m, const std::string& data, lha::Error* err, uint16_t* crc, unsigned threads = 0) {
  lha::MemorySource src(data.data(), data.size());
  lha::VectorSink sink;
  *err = lha::encode(m, src, sink, crc, threads);
  return std::string(sink.bytes.begin(), sink.bytes.end());
}

lha::Error decompress(lha::Method m, const std::string& stream, size_t size, std::string* out) {
  lha::MemorySource src(stream.data(), stream.size());
  lha::VectorSink sink;
  uint16_t crc;
  lha::Error e = lha::decode(m, src, 0, stream.size(), size, sink, &crc);
  // The output is kept even when decode fails, so an assertion shows how far decoding got.
  out->assign(sink.bytes.begin(), sink.bytes.end());
  return e;
}

// For each input and method: the stream decodes back to the input, the encoder's CRC equals the
// independent CRC-16 of lha_writer.h, and streams made with 1 and 3 threads match the default one
// byte for byte.
TEST(Encode, EveryInputComesBackFromTheDecoderAndTheSameBytesEveryTime) {
  for (const Input& in : inputs()) {
    for (lha::Method m : kMethods) {
      SCOPED_TRACE(in.label + " method " + std::to_string(static_cast<int>(m)));
      lha::Error err;
      uint16_t crc = 0;
      const std::string stream = compress(m, in.data, &err, &crc);
      ASSERT_EQ(lha::Error::None, err);
      EXPECT_EQ(lhatest::crc16(in.data), crc);
      std::string out;
      ASSERT_EQ(lha::Error::None, decompress(m, stream, in.data.size(), &out));
      ASSERT_EQ(in.data, out);
      // One thread or several: the same bytes.
      uint16_t crc1;
      EXPECT_EQ(stream, compress(m, in.data, &err, &crc1, 1));
      EXPECT_EQ(stream, compress(m, in.data, &err, &crc1, 3));
    }
  }
}

TEST(Encode, CompressesWhatRepeatsAndTheWiderWindowsReachFurther) {
  lha::Error err;
  uint16_t crc;
  // 1 MiB of one byte must shrink below 1000 bytes, and 200000 bytes of text to under half.
  EXPECT_LT(compress(lha::Method::Lh7, std::string(1 << 20, 'a'), &err, &crc).size(), 1000u);
  const std::string t = text(200000, 9);
  EXPECT_LT(compress(lha::Method::Lh5, t, &err, &crc).size(), t.size() / 2);
  // Repeats 20000 bytes apart: out of -lh5-'s reach, within -lh6-'s.
  const std::string far = echoes(200000, 20000, 4);
  // -lh5- finds nothing to copy, so 200000 bytes stay above 190000; with -lh6- only about the
  // first 20000 random bytes cost space, hence under 30000.
  EXPECT_GT(compress(lha::Method::Lh5, far, &err, &crc).size(), 190000u);
  EXPECT_LT(compress(lha::Method::Lh6, far, &err, &crc).size(), 30000u);
}

// ---- sources and sinks that fail ----------------------------------------------------------------

class FailingSource : public lha::Source {
 public:
  FailingSource(uint64_t size, uint64_t fail_at) : size_(size), fail_at_(fail_at) {}
  uint64_t size() const override { return size_; }
  // Fails any read that would extend past fail_at_, so a read ending exactly at it still succeeds;
  // good reads are filled with the low 7 bits of the offset, e.g. 0x05 for a read at 133.
  long long read_at(uint64_t offset, void* buffer, size_t size) override {
    if (offset + size > fail_at_) return -1;
    std::memset(buffer, static_cast<int>(offset & 0x7F), size);
    return static_cast<long long>(size);
  }

 private:
  uint64_t size_, fail_at_;
};

// Claims more bytes than it has.
class ShortSource : public lha::MemorySource {
 public:
  using MemorySource::MemorySource;
  uint64_t size() const override { return MemorySource::size() + 10; }
};

class FullSink : public lha::Sink {
 public:
  explicit FullSink(size_t room) : room_(room) {}
  // A refused write leaves room_ unchanged; accepted ones use it up, so a room of 1000 takes
  // writes until their sum would pass 1000.
  bool write(const uint8_t*, size_t size) override {
    if (size > room_) return false;
    room_ -= size;
    return true;
  }

 private:
  size_t room_;
};

class FullOutput : public lha::Output {
 public:
  explicit FullOutput(uint64_t room) : room_(room) {}
  bool write_at(uint64_t offset, const uint8_t* data, size_t size) override {
    // Refuses any write whose end lies beyond room_, whatever the order of offsets, and only
    // otherwise passes the bytes on to inner.
    return offset + size <= room_ && inner.write_at(offset, data, size);
  }
  lha::VectorOutput inner;

 private:
  uint64_t room_;
};

TEST(Encode, FailuresOfTheSourceAndTheSinkAreReported) {
  const std::string t = text(600000, 1);
  uint16_t crc;
  for (lha::Method m : kMethods) {
    // 1 MiB claimed, with reads failing past 300000: the encoder must read that far and report Io.
    FailingSource bad(1 << 20, 300000);
    lha::VectorSink sink;
    EXPECT_EQ(lha::Error::Io, lha::encode(m, bad, sink, &crc));
    ShortSource short_src(t.data(), t.size());
    EXPECT_EQ(lha::Error::Io, lha::encode(m, short_src, sink, &crc));
    lha::MemorySource src(t.data(), t.size());
    // 600000 bytes of text compress to far more than 1000 bytes, so some write must be refused.
    FullSink full(1000);
    EXPECT_EQ(lha::Error::Write, lha::encode(m, src, full, &crc));
  }
  lha::MemorySource src(t.data(), t.size());
  lha::VectorSink sink;
  // -lh1- is outside what encode accepts.
  EXPECT_EQ(lha::Error::UnsupportedMethod, lha::encode(lha::Method::Lh1, src, sink, &crc));
}

// ---- archives -----------------------------------------------------------------------------------

struct Read {
  lha::Entry entry;
  std::string data;
};

// Reads every member in order with extract and keeps entry and contents together.
std::vector<Read> read_archive(const std::vector<uint8_t>& bytes, lha::Error* err) {
  std::vector<Read> r;
  lha::MemorySource src(bytes.data(), bytes.size());
  lha::Archive a(src);
  lha::Entry e;
  *err = lha::Error::None;
  while (a.next(e)) {
    lha::VectorSink sink;
    // Stops at the first failed extraction, returning the members before it together with that
    // error.
    if ((*err = a.extract(e, sink)) != lha::Error::None) return r;
    r.push_back({e, std::string(sink.bytes.begin(), sink.bytes.end())});
  }
  *err = a.error();
  return r;
}

TEST(Writer, MembersComeBackWithNamesFoldersTimesAndAttributes) {
  const std::string t = text(50000, 2);
  const std::string noise = Random(5).bytes(3000);
  // Shift-JIS: 表 and ソ end in 0x5C, the byte of '\'.
  const std::string hyo = "\x95\x5C", so = "\x83\x5C";
  struct Member {
    std::string path;         // as given to the writer
    const std::string* data;  // null: a folder
    std::string expect_path, expect_stored, method;
  };
  const std::string empty;
  // The second path's ソ and 表 each end in 0x5C, so only '/' may become the '\xFF' separator; the
  // folder given with '\' reads back with '/' and is stored with a trailing '\xFF', with 表 kept
  // whole.
  const Member members[] = {
      {"readme.txt", &t, "readme.txt", "readme.txt", "-lh7-"},
      {"bin/" + so + "/" + hyo + ".dat", &t, "bin/" + so + "/" + hyo + ".dat", "bin\xFF" + so + "\xFF" + hyo + ".dat",
       "-lh7-"},
      {"bin\\" + hyo, nullptr, "bin/" + hyo, "bin\xFF" + hyo + "\xFF", "-lhd-"},
      {"noise.bin", &noise, "noise.bin", "noise.bin", "-lh0-"},  // not smaller compressed: stored
      {"empty", &empty, "empty", "empty", "-lh0-"},
  };
  lha::VectorOutput out;
  lha::ArchiveWriter w(out, lha::Method::Lh7);
  int64_t time = 1700000000;
  for (const Member& m : members) {
    lha::MemberInfo info;
    info.path = m.path;
    // Each member gets the next second, so a mix-up of order shows in the times.
    info.mtime = time++;
    // 123456700 ns is 1234567 in the 100 ns units of a Windows time.
    info.mtime_nsec = 123456700;
    info.dos_attributes = 0x21;
    if (m.data) {
      lha::MemorySource src(m.data->data(), m.data->size());
      ASSERT_EQ(lha::Error::None, w.add_file(info, src)) << m.path;
    } else {
      ASSERT_EQ(lha::Error::None, w.add_folder(info)) << m.path;
    }
  }
  ASSERT_EQ(lha::Error::None, w.finish());
  // size() must count every byte written, and the archive ends with the zero end mark.
  EXPECT_EQ(out.bytes.size(), w.size());
  EXPECT_EQ(0, out.bytes.back());

  lha::Error err;
  const std::vector<Read> got = read_archive(out.bytes, &err);
  ASSERT_EQ(lha::Error::None, err);
  ASSERT_EQ(std::size(members), got.size());
  time = 1700000000;
  for (size_t i = 0; i < got.size(); ++i) {
    const lha::Entry& e = got[i].entry;
    const Member& m = members[i];
    SCOPED_TRACE(m.path);
    EXPECT_EQ(m.expect_path, e.path);
    EXPECT_EQ(m.expect_stored, e.stored_name);
    EXPECT_EQ(m.method, std::string(e.method_id));
    EXPECT_EQ(2, e.level);
    EXPECT_EQ(m.data ? *m.data : "", got[i].data);
    EXPECT_EQ(m.data == nullptr, e.is_directory());
    ASSERT_TRUE(e.has_unix_time && e.has_windows_time && e.has_dos_attributes);
    EXPECT_EQ(time, e.unix_time);
    // A Windows time counts 100 ns units from 1601, 11644473600 seconds before the Unix epoch,
    // plus the 1234567 from the nanoseconds.
    EXPECT_EQ(static_cast<uint64_t>(time + 11644473600) * 10000000u + 1234567, e.windows_mtime);
    // Folders come back with the directory attribute 0x10 added to the given 0x21.
    EXPECT_EQ(m.data ? 0x21 : 0x31, e.dos_attributes);
    ++time;
  }
}

TEST(Writer, HeadersNeverStartWithAZeroByte) {
  // Names of every length from 180 to 200 bytes: one header comes to 256 bytes, whose low
  // byte would read as the end of the archive.
  lha::VectorOutput out;
  lha::ArchiveWriter w(out, lha::Method::Lh5);
  std::vector<uint64_t> starts;
  // One length from 180 to 200 makes a header of exactly 256 bytes; the writer must pad it so its
  // first byte, the low byte of the size, is not zero. starts keeps w.size() before each add,
  // where that member begins.
  for (size_t n = 180; n <= 200; ++n) {
    starts.push_back(w.size());
    lha::MemberInfo info;
    info.path = std::string(n - 4, 'n') + ".txt";
    lha::MemorySource src("x", 1);
    ASSERT_EQ(lha::Error::None, w.add_file(info, src));
  }
  ASSERT_EQ(lha::Error::None, w.finish());
  for (uint64_t s : starts) EXPECT_NE(0, out.bytes[s]) << s;
  lha::Error err;
  // 21 names, so 21 members must read back without an early end.
  EXPECT_EQ(21u, read_archive(out.bytes, &err).size());
  EXPECT_EQ(lha::Error::None, err);
}

TEST(Writer, KeepsTheCompressedFormWhenToldEvenIfLarger) {
  for (lha::Method m : kMethods) {
    lha::VectorOutput out;
    lha::ArchiveWriter w(out, m);
    // Without storing, a 1-byte input keeps its compressed form though the stream is longer than
    // one byte.
    w.set_store_when_larger(false);
    lha::MemberInfo info;
    info.path = "one";
    lha::MemorySource one("1", 1), empty("", 0);
    ASSERT_EQ(lha::Error::None, w.add_file(info, one));
    info.path = "empty";
    ASSERT_EQ(lha::Error::None, w.add_file(info, empty));
    ASSERT_EQ(lha::Error::None, w.finish());
    lha::Error err;
    const std::vector<Read> got = read_archive(out.bytes, &err);
    ASSERT_EQ(lha::Error::None, err);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(m, got[0].entry.method);
    EXPECT_EQ("1", got[0].data);
    EXPECT_GT(got[0].entry.compressed_size, 1u);
    EXPECT_EQ(lha::Method::Stored, got[1].entry.method);  // nothing to compress
  }
}

TEST(Writer, RefusesNamesThatCannotBeExtractedAndLeavesTheArchiveAsItWas) {
  struct Case {
    std::string path;
    lha::NameProblem problem;
  };
  // "lone\x95" ends in a Shift-JIS lead byte with no second byte, which counts as a bad character.
  const Case cases[] = {
      {"", lha::NameProblem::Empty},
      {"/", lha::NameProblem::Empty},
      {"../up.txt", lha::NameProblem::ParentReference},
      {"a/../../b", lha::NameProblem::ParentReference},
      {"CON", lha::NameProblem::DeviceName},
      {"dir/lpt1.txt", lha::NameProblem::DeviceName},
      {"a:b", lha::NameProblem::BadCharacter},
      {"what?", lha::NameProblem::BadCharacter},
      {"lone\x95", lha::NameProblem::BadCharacter},
      {"dot.", lha::NameProblem::TrailingDotOrSpace},
  };
  lha::VectorOutput out;
  lha::ArchiveWriter w(out, lha::Method::Lh7);
  lha::MemberInfo info;
  info.path = "good.txt";
  lha::MemorySource src("data", 4);
  ASSERT_EQ(lha::Error::None, w.add_file(info, src));
  // Size after the one good member; each refused add, file or folder, must leave it unchanged.
  const uint64_t size = w.size();
  for (const Case& c : cases) {
    info.path = c.path;
    EXPECT_EQ(lha::Error::BadHeader, w.add_file(info, src)) << c.path;
    EXPECT_EQ(c.problem, w.name_problem()) << c.path;
    EXPECT_EQ(lha::Error::BadHeader, w.add_folder(info)) << c.path;
    EXPECT_EQ(size, w.size());
  }
  // A name too long for the header's 16-bit size.
  info.path = std::string(70000, 'a');
  // 70000 bytes cannot fit the header's 16-bit size, so the name is refused, yet name_problem()
  // reads None because the name itself breaks no rule.
  EXPECT_EQ(lha::Error::BadHeader, w.add_file(info, src));
  EXPECT_EQ(lha::NameProblem::None, w.name_problem());
  ASSERT_EQ(lha::Error::None, w.finish());
  lha::Error err;
  const std::vector<Read> got = read_archive(out.bytes, &err);
  EXPECT_EQ(lha::Error::None, err);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("good.txt", got[0].entry.path);
}

TEST(Writer, FailuresOfTheOutputAndTheSourceAreReported) {
  const std::string t = text(100000, 8);
  lha::MemberInfo info;
  info.path = "t.txt";
  for (lha::Method m : {lha::Method::Stored, lha::Method::Lh5, lha::Method::Lh7}) {
    // Rooms of 10, 2000 and 20000 bytes are each expected to run out within the header or the data
    // of the 100000-byte text, for stored and compressed members alike.
    for (uint64_t room : {uint64_t{10}, uint64_t{2000}, uint64_t{20000}}) {
      FullOutput out(room);
      lha::ArchiveWriter w(out, m);
      lha::MemorySource src(t.data(), t.size());
      EXPECT_EQ(lha::Error::Write, w.add_file(info, src)) << room;
    }
    lha::VectorOutput out;
    lha::ArchiveWriter w(out, m);
    // Reads fail past 50000 of the claimed 100000 bytes; the writer must report Io and count no
    // bytes for the half-written member.
    FailingSource bad(100000, 50000);
    EXPECT_EQ(lha::Error::Io, w.add_file(info, bad));
    EXPECT_EQ(0u, w.size());
  }
}

}  // namespace
