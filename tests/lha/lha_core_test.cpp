// Unit tests of the archive core, built with AddressSanitizer and UBSan: CRC, code tables,
// headers of each level, names, and hostile input (truncation, wrong checksums, absurd sizes,
// broken code length tables) that must give errors, never crashes or short files passed as good.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "huffman.h"
#include "lha/archive.h"
#include "lha/crc16.h"
#include "lha/names.h"
#include "lha_writer.h"

namespace {

using lhatest::Member;

struct Extracted {
  lha::Error error = lha::Error::None;                     // of the archive as a whole or of the first bad member
  std::vector<std::pair<std::string, std::string>> files;  // path, contents (good members only)
};

Extracted extract_all(const std::string& bytes) {
  Extracted r;
  lha::MemorySource src(bytes.data(), bytes.size());
  lha::Archive archive(src);
  lha::Entry e;
  while (archive.next(e)) {
    lha::VectorSink sink;
    lha::Error err = archive.extract(e, sink);
    if (err != lha::Error::None) {
      r.error = err;
      return r;
    }
    r.files.emplace_back(e.path, std::string(sink.bytes.begin(), sink.bytes.end()));
  }
  r.error = archive.error();
  return r;
}

// ---- CRC ---------------------------------------------------------------------------------------

TEST(Crc16, MatchesTheBitwiseDefinitionForEveryLengthAndAlignment) {
  EXPECT_EQ(0xBB3D, lha::crc16("123456789", 9));
  std::string data;
  for (int i = 0; i < 100; ++i) data += static_cast<char>(i * 37 + 11);
  for (size_t start = 0; start < 8; ++start)
    for (size_t len = 0; start + len <= data.size(); ++len)
      ASSERT_EQ(lhatest::crc16(data.substr(start, len)), lha::crc16(data.data() + start, len)) << start << "+" << len;
  // Pieces chain.
  EXPECT_EQ(lha::crc16(data.data(), 100), lha::crc16_update(lha::crc16(data.data(), 33), data.data() + 33, 67));
}

// ---- code tables -------------------------------------------------------------------------------

struct TableCase {
  const char* label;
  std::vector<uint8_t> lengths;
  bool builds;
  // Expected (16-bit left-aligned prefix, symbol, length); symbol -1 means "invalid code".
  std::vector<std::tuple<uint32_t, int, int>> lookups;
};

TEST(HuffmanTable, BuildsCanonicalCodesAndRefusesBadLengths) {
  std::vector<uint8_t> deep;  // lengths 1..15 once and 16 twice: complete, using second-level tables
  for (int l = 1; l <= 15; ++l) deep.push_back(static_cast<uint8_t>(l));
  deep.push_back(16);
  deep.push_back(16);
  const TableCase cases[] = {
      {"complete", {2, 1, 3, 3}, true, {{0x0000, 1, 1}, {0x8000, 0, 2}, {0xC000, 2, 3}, {0xE000, 3, 3}}},
      {"long codes",
       deep,
       true,
       {{0x0000, 0, 1}, {0xFFFC, 14, 15}, {0xFFFE, 15, 16}, {0xFFFF, 16, 16}, {0xFFF0, 12, 13}}},
      {"incomplete", {1, 0, 0}, true, {{0x0000, 0, 1}, {0x8000, -1, 0}}},
      {"incomplete long", {1, 2, 0, 16}, true, {{0xC000, 3, 16}, {0xC001, -1, 0}, {0xE000, -1, 0}}},
      {"no codes", {0, 0, 0}, true, {{0x0000, -1, 0}, {0xFFFF, -1, 0}}},
      {"over-full", {1, 1, 1}, false, {}},
      {"over-full long", {1, 1, 16}, false, {}},
      {"length 17", {1, 17}, false, {}},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.label);
    lha::detail::HuffmanTable t(12, 32);
    ASSERT_EQ(c.builds, t.build(c.lengths.data(), static_cast<int>(c.lengths.size())));
    for (auto [prefix, sym, len] : c.lookups) {
      uint32_t e = t.lookup(static_cast<lha::detail::BitWord>(prefix) << (lha::detail::kWordBits - 16));
      if (sym < 0) {
        EXPECT_EQ(lha::detail::HuffmanTable::kInvalid, e) << std::hex << prefix;
      } else {
        EXPECT_TRUE(lha::detail::HuffmanTable::valid(e)) << std::hex << prefix;
        EXPECT_EQ(sym, static_cast<int>(e >> 8)) << std::hex << prefix;
        EXPECT_EQ(len, static_cast<int>(e & 31)) << std::hex << prefix;
      }
    }
  }
  lha::detail::HuffmanTable t(8, 4);
  std::vector<uint8_t> too_many(5, 3);
  EXPECT_FALSE(t.build(too_many.data(), 5));
  t.set_single(3);
  EXPECT_EQ(3u << 8, t.lookup(static_cast<lha::detail::BitWord>(0x1234) << (lha::detail::kWordBits - 16)));
}

// ---- headers and names -------------------------------------------------------------------------

TEST(Archive, ReadsEveryHeaderLevelWithNamesFoldersAndShiftJis) {
  // 表 is 95 5C and ソ is 83 5C: their second byte is not a separator.
  const std::string hyou = "\x95\x5C", so = "\x83\x5C";
  struct Case {
    int level;
    std::string name, dir, path;
  } cases[] = {
      {0, "plain.txt", "", "plain.txt"},
      {0, "sub\\" + hyou + ".txt", "", "sub/" + hyou + ".txt"},
      {0, so + "\\" + so, "", so + "/" + so},
      {0, "unix/sep.txt", "", "unix/sep.txt"},
      {1, "a.txt", "dir\xFF" + hyou + "\xFF", "dir/" + hyou + "/a.txt"},
      {1, "b.txt", "dir", "dir/b.txt"},
      {2, "c.txt", "one\xFFtwo\xFF", "one/two/c.txt"},
      {2, hyou + so, "", hyou + so},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Member m{c.name, "contents of " + c.path};
    m.level = c.level;
    m.dir = c.dir;
    const std::string bytes = lhatest::archive_bytes({m, Member{"next.txt", "second"}});
    lha::MemorySource src(bytes.data(), bytes.size());
    lha::Archive archive(src);
    lha::Entry e;
    ASSERT_TRUE(archive.next(e)) << lha::error_text(archive.error());
    EXPECT_EQ(c.path, e.path);
    EXPECT_EQ(c.level, e.level);
    EXPECT_EQ(m.data.size(), e.original_size);
    if (c.level < 2) {
      EXPECT_TRUE(e.has_dos_time);
      EXPECT_EQ(m.dos_time, e.dos_time);
    } else {
      EXPECT_TRUE(e.has_unix_time);
      EXPECT_EQ(m.unix_time, e.unix_time);
    }
    lha::VectorSink sink;
    ASSERT_EQ(lha::Error::None, archive.extract(e, sink));
    EXPECT_EQ(m.data, std::string(sink.bytes.begin(), sink.bytes.end()));
    ASSERT_TRUE(archive.next(e));
    EXPECT_EQ("next.txt", e.path);
    EXPECT_FALSE(archive.next(e));
    EXPECT_EQ(lha::Error::None, archive.error());
  }
}

TEST(Archive, EndMarkIsOptionalButAnEmptyFileIsNoArchive) {
  Member m{"a", "x"};
  EXPECT_EQ(lha::Error::None, extract_all(lhatest::archive_bytes({m}, false)).error);
  EXPECT_EQ(1u, extract_all(lhatest::archive_bytes({m}, false)).files.size());
  EXPECT_EQ(lha::Error::NotArchive, extract_all("").error);
  EXPECT_EQ(lha::Error::NotArchive, extract_all("PK\x03\x04 not an lha archive at all").error);
}

TEST(Hostile, ArchivesWithoutAnyMemberAreNoArchives) {
  const std::string cases[] = {
      "",                                             // empty file
      std::string(1, '\0'),                           // an end mark alone
      std::string(2, '\0'), std::string(4096, '\0'),  // a file of zeros
  };
  for (const std::string& bytes : cases) {
    Extracted r = extract_all(bytes);
    EXPECT_EQ(lha::Error::NotArchive, r.error) << bytes.size() << " bytes";
    EXPECT_TRUE(r.files.empty());
  }
}

// A level 2 header of 256 bytes starts with the byte 0, like the end mark.
TEST(Hostile, Level2HeaderOf256BytesIsAHeaderNotTheEnd) {
  Member big{std::string(222, 'n'), "second member's data"};  // 26 + 5 (CRC) + 3 + 222 = 256
  big.level = 2;
  big.zero_size_byte = true;
  const std::string header = lhatest::member_bytes(big);
  ASSERT_EQ('\0', header[0]);
  ASSERT_EQ('\1', header[1]);
  Member first{"first.txt", "one"}, last{"last.txt", "three"};
  for (int level : {0, 2}) {
    SCOPED_TRACE(level);
    first.level = level;
    Extracted r = extract_all(lhatest::archive_bytes({first, big, last}));
    EXPECT_EQ(lha::Error::None, r.error) << lha::error_text(r.error);
    ASSERT_EQ(3u, r.files.size());
    EXPECT_EQ(big.name, r.files[1].first);
    EXPECT_EQ(big.data, r.files[1].second);
    EXPECT_EQ("last.txt", r.files[2].first);
  }
  // As the first member, too.
  Extracted r = extract_all(lhatest::archive_bytes({big, last}));
  EXPECT_EQ(lha::Error::None, r.error);
  EXPECT_EQ(2u, r.files.size());
  // Without a right header CRC the zero byte stays the end mark.
  big.bad_header_crc = true;
  r = extract_all(lhatest::archive_bytes({first, big, last}));
  EXPECT_EQ(lha::Error::None, r.error);
  EXPECT_EQ(1u, r.files.size());
}

TEST(Names, SafeComponentsKeepEverythingBelowTheDestination) {
  using P = lha::NameProblem;
  struct Case {
    std::string path;
    P problem;
    std::vector<std::string> parts;
  } cases[] = {
      {"a/b/c.txt", P::None, {"a", "b", "c.txt"}},
      {"/abs/x", P::None, {"abs", "x"}},
      {"C:/win/x", P::None, {"win", "x"}},
      {"C:x", P::None, {"x"}},
      {"./a//b/./c", P::None, {"a", "b", "c"}},
      {"\x95\x5C/\x83\x7C", P::None, {"\x95\x5C", "\x83\x7C"}},  // trail bytes '\' and '|'
      {"../x", P::ParentReference, {}},
      {"a/../../x", P::ParentReference, {}},
      {"a/..", P::ParentReference, {}},
      {"", P::Empty, {}},
      {"/./", P::Empty, {}},
      {"CON", P::DeviceName, {}},
      {"dir/nul.txt", P::DeviceName, {}},
      {"com1", P::DeviceName, {}},
      {"LPT9.log", P::DeviceName, {}},
      {"console", P::None, {"console"}},
      {"a:b", P::None, {"b"}},  // drive-relative
      {"x/a:b", P::BadCharacter, {}},
      {"x/file:stream", P::BadCharacter, {}},
      {"q?.txt", P::BadCharacter, {}},
      {"bell\x07", P::BadCharacter, {}},
      {"pipe|x", P::BadCharacter, {}},
      {"dot.", P::TrailingDotOrSpace, {}},
      {"space ", P::TrailingDotOrSpace, {}},
      {"...", P::TrailingDotOrSpace, {}},
      // A Shift-JIS lead byte without its second byte: Windows would pair it with the '\'
      // that joins the next component, or drop it (and with it the trailing-dot rule).
      {"a\x81/b.txt", P::BadCharacter, {}},
      {"evil.txt.\x81", P::BadCharacter, {}},
      {"x\x81", P::BadCharacter, {}},
      {"\x81", P::BadCharacter, {}},
      {"dir/\xE0/x", P::BadCharacter, {}},
      {"x\x81\x7F", P::BadCharacter, {}},  // 0x7F is no second byte
      {"\x81\x40.txt", P::None, {"\x81\x40.txt"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> parts;
    EXPECT_EQ(c.problem, lha::safe_components(c.path, parts)) << "\"" << c.path << "\"";
    if (c.problem == P::None) EXPECT_EQ(c.parts, parts) << c.path;
  }
  EXPECT_EQ("a/b/\x95\x5C/c/d", lha::normalise_separators("a\\b/\x95\x5C\\c\xFF"
                                                          "d"));
  EXPECT_EQ("\x95/x", lha::normalise_separators("\x95/x"));  // '/' is never a second byte
  EXPECT_EQ("a\x81/b", lha::normalise_separators("a\x81\xFF"
                                                 "b"));          // nor is 0xFF
  EXPECT_EQ("a\x81\\b", lha::normalise_separators("a\x81\\b"));  // but '\' is
  EXPECT_EQ(lha::NameProblem::BadCharacter, lha::check_component("x\x81"));
}

TEST(Names, LoneLeadBytesInArchivesAreRefusedWhateverTheLevel) {
  struct Case {
    int level;
    std::string name, dir;
  } cases[] = {
      {0, "a\x81/b.txt", ""},    {0, "evil.txt.\x81", ""},  {0, "x\x81", ""},
      {1, "b.txt", "a\x81\xFF"}, {2, "b.txt", "a\x81\xFF"}, {2, "x\x81", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Member m{c.name, "data"};
    m.level = c.level;
    m.dir = c.dir;
    const std::string bytes = lhatest::archive_bytes({m});
    lha::MemorySource src(bytes.data(), bytes.size());
    lha::Archive archive(src);
    lha::Entry e;
    ASSERT_TRUE(archive.next(e));
    std::vector<std::string> parts;
    EXPECT_EQ(lha::NameProblem::BadCharacter, lha::safe_components(e.path, parts)) << e.path;
  }
}

TEST(Archive, MethodIds) {
  struct Case {
    const char* id;
    lha::Method m;
  } cases[] = {{"-lh0-", lha::Method::Stored},  {"-lz4-", lha::Method::Stored},    {"-lh1-", lha::Method::Lh1},
               {"-lh4-", lha::Method::Lh4},     {"-lh5-", lha::Method::Lh5},       {"-lh6-", lha::Method::Lh6},
               {"-lh7-", lha::Method::Lh7},     {"-lhx-", lha::Method::Lhx},       {"-lzs-", lha::Method::Lzs},
               {"-lz5-", lha::Method::Lz5},     {"-lhd-", lha::Method::Directory}, {"-lh2-", lha::Method::Unknown},
               {"-lh8-", lha::Method::Unknown}, {"-pm0-", lha::Method::Unknown},   {"xlh5-", lha::Method::Unknown}};
  for (const Case& c : cases) EXPECT_EQ(c.m, lha::method_from_id(c.id)) << c.id;
}

// ---- hostile headers -----------------------------------------------------------------------------

TEST(Hostile, EveryTruncationFailsOrYieldsOnlyWholeGoodMembers) {
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    Member a{"first.txt", std::string(300, 'a')}, b{"dir\\second.txt", "second member"};
    a.level = b.level = level;
    if (level > 0) b.dir = "folder\xFF";
    const std::string full = lhatest::archive_bytes({a, b});
    const Extracted whole = extract_all(full);
    ASSERT_EQ(lha::Error::None, whole.error);
    ASSERT_EQ(2u, whole.files.size());
    const size_t first_end = lhatest::member_bytes(a).size();
    for (size_t len = 0; len < full.size(); ++len) {
      Extracted r = extract_all(full.substr(0, len));
      for (size_t i = 0; i < r.files.size(); ++i) EXPECT_EQ(whole.files[i], r.files[i]) << "cut at " << len;
      // Only a cut exactly between members (or before the end mark) reads as a shorter archive.
      if (len == first_end || len == full.size() - 1)
        EXPECT_EQ(lha::Error::None, r.error) << "cut at " << len;
      else
        EXPECT_NE(lha::Error::None, r.error) << "cut at " << len;
    }
  }
}

TEST(Hostile, WrongChecksumsSizesAndFieldsAreErrors) {
  struct Case {
    const char* label;
    Member m;
    lha::Error expected;
  };
  auto with = [](int level, auto change) {
    Member m{"f.txt", "some data here"};
    m.level = level;
    change(m);
    return m;
  };
  const Case cases[] = {
      {"header checksum, level 0", with(0, [](Member& m) { m.checksum_delta = 1; }), lha::Error::HeaderChecksum},
      {"header checksum, level 1", with(1, [](Member& m) { m.checksum_delta = 5; }), lha::Error::HeaderChecksum},
      {"header CRC, level 2", with(2, [](Member& m) { m.bad_header_crc = true; }), lha::Error::HeaderCrc},
      {"data CRC, level 0", with(0, [](Member& m) { m.crc_delta = 1; }), lha::Error::DataCrc},
      {"data CRC, level 2", with(2, [](Member& m) { m.crc_delta = 0x100; }), lha::Error::DataCrc},
      {"size past the end, level 0", with(0, [](Member& m) { m.size_delta = 1 << 20; }), lha::Error::Truncated},
      {"size past the end, level 2", with(2, [](Member& m) { m.size_delta = 0x7FFFFFFF; }), lha::Error::Truncated},
      {"stored sizes differ", with(0, [](Member& m) { m.size_delta = -1; }), lha::Error::BadHeader},
      {"level 1 extended headers larger than the compressed size",
       with(1,
            [](Member& m) {
              m.dir = "folder\xFF";
              m.size_delta = -15;
            }),
       lha::Error::BadHeader},
      {"unknown method",
       with(1,
            [](Member& m) {
              m.method = "-lh9-";
              m.packed = "zz";
            }),
       lha::Error::UnsupportedMethod},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Extracted r = extract_all(lhatest::archive_bytes({c.m}));
    EXPECT_EQ(c.expected, r.error) << lha::error_text(r.error);
    EXPECT_TRUE(r.files.empty());
  }
  // Raw header bytes: fields that point outside the header.
  struct Raw {
    const char* label;
    std::string bytes;
  } raws[] = {
      {"level 0 header shorter than its fixed fields",
       std::string("\x0e\x38-lh0-\x0c\x00\x01\x00\x0c\x00\x01\x00", 14) + std::string(10, '\0')},
      {"level 2 extended header past the header",
       [] {
         Member m{"f", "x"};
         m.level = 2;
         m.header_crc = false;
         std::string b = lhatest::member_bytes(m);
         b[24] = '\x70';  // first extended header claims 112 bytes
         return b + '\0';
       }()},
      {"level 2 extended header of size 1",
       [] {
         Member m{"f", "x"};
         m.level = 2;
         m.header_crc = false;
         std::string b = lhatest::member_bytes(m);
         b[24] = '\x01';
         b[25] = '\x00';
         return b + '\0';
       }()},
      {"level 3 with a huge header size",
       std::string("\x04\x00-lh0-"
                   "\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x20\x03\x00\x00M\xff\xff\xff\x7f\x00\x00\x00\x00",
                   32)},
      {"level 7",
       std::string("\x16\x00-lh0-\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x07\x00\x00\x00\x00", 24)},
  };
  for (const Raw& r : raws) {
    SCOPED_TRACE(r.label);
    Extracted x = extract_all(r.bytes);
    EXPECT_NE(lha::Error::None, x.error);
    EXPECT_TRUE(x.files.empty());
  }
}

// ---- compressed streams: a small -lh5- block writer ---------------------------------------------

class BitWriter {
 public:
  void put(uint32_t v, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      acc_ = acc_ << 1 | ((v >> i) & 1);
      if (++n_ == 8) {
        out_ += static_cast<char>(acc_);
        acc_ = n_ = 0;
      }
    }
  }
  std::string finish() {
    while (n_) put(0, 1);
    return out_;
  }
  size_t bits() const { return out_.size() * 8 + static_cast<size_t>(n_); }

 private:
  std::string out_;
  unsigned acc_ = 0;
  int n_ = 0;
};

std::vector<uint32_t> canonical(const std::vector<int>& len) {
  std::vector<uint32_t> code(len.size());
  uint32_t next = 0;
  for (int l = 1; l <= 16; ++l) {
    for (size_t s = 0; s < len.size(); ++s)
      if (len[s] == l) code[s] = next++;
    next <<= 1;
  }
  return code;
}

// One block: literals 0-255 and lengths 3-256 with codes of 8 or 9 bits, positions with 3 or
// 4 bits; every field can be overridden to make a broken block.
struct Block {
  std::vector<int> c_len, pt_len, p_len;
  int block_size = -1;  // -1: the number of tokens
  int pt_n = -1, c_n = -1, p_n = -1;
  int extra_zero_run = 0;            // appended zero run in the c lengths (may run past 510)
  int single_c = -1, single_p = -1;  // single-code forms with this symbol
  Block() {
    c_len.assign(510, 9);
    c_len[256] = c_len[257] = 8;
    pt_len.assign(19, 0);
    pt_len[10] = pt_len[11] = 1;  // code lengths 8 and 9 are symbols 10 and 11
    p_len.assign(14, 4);
    p_len[0] = p_len[1] = 3;
  }
};

struct Token {
  int literal = -1;  // or a match:
  int length = 0, distance = 0;
  int raw_bits = 0, raw_len = 0;  // or, with raw_len > 0, these bits as they are
};

void write_block(BitWriter& w, const Block& b, const std::vector<Token>& tokens) {
  w.put(b.block_size >= 0 ? b.block_size : static_cast<int>(tokens.size()), 16);
  // Code-length code (5-bit count, 3-bit lengths, a 2-bit zero run after the third).
  int pn = b.pt_n >= 0 ? b.pt_n : 12;
  w.put(pn, 5);
  for (int i = 0; i < pn; ++i) {
    int l = i < static_cast<int>(b.pt_len.size()) ? b.pt_len[i] : 0;
    if (l < 7) {
      w.put(l, 3);
    } else {
      w.put(7, 3);
      for (int k = 7; k < l; ++k) w.put(1, 1);
      w.put(0, 1);
    }
    if (i == 2) {
      int z = 0;
      while (z < 3 && i + 1 + z < pn && i + 1 + z < 19 && b.pt_len[i + 1 + z] == 0) ++z;
      w.put(z, 2);
      i += z;
    }
  }
  const std::vector<uint32_t> pt_code = canonical(b.pt_len);
  auto put_pt = [&](int sym) { w.put(pt_code[sym], b.pt_len[sym]); };
  if (b.single_c >= 0) {
    w.put(0, 9);
    w.put(b.single_c, 9);
  } else {
    int cn = b.c_n >= 0 ? b.c_n : static_cast<int>(b.c_len.size());
    w.put(cn, 9);
    for (int i = 0; i < static_cast<int>(b.c_len.size()) && i < cn; ++i)
      put_pt(b.c_len[i] == 0 ? 0 : b.c_len[i] + 2);  // symbol 0: one zero length
    if (b.extra_zero_run) {
      put_pt(2);
      w.put(b.extra_zero_run - 20, 9);
    }
  }
  if (b.single_p >= 0) {
    w.put(0, 4);
    w.put(b.single_p, 4);
  } else {
    int pn2 = b.p_n >= 0 ? b.p_n : static_cast<int>(b.p_len.size());
    w.put(pn2, 4);
    for (int i = 0; i < pn2; ++i) w.put(i < static_cast<int>(b.p_len.size()) ? b.p_len[i] : 0, 3);
  }
  const std::vector<uint32_t> c_code = canonical(b.c_len), p_code = canonical(b.p_len);
  for (const Token& t : tokens) {
    if (t.raw_len > 0) {
      w.put(static_cast<uint32_t>(t.raw_bits), t.raw_len);
      continue;
    }
    if (t.literal >= 0) {
      w.put(c_code[t.literal], b.c_len[t.literal]);
      continue;
    }
    size_t c = static_cast<size_t>(t.length + 253);
    if (c >= b.c_len.size()) continue;  // broken tables may lack the symbol
    w.put(c_code[c], b.c_len[c]);
    uint32_t v = static_cast<uint32_t>(t.distance - 1);
    int sym = 0;
    while ((v >> sym) > 0) ++sym;  // bit length
    w.put(p_code[sym], b.p_len[sym]);
    if (sym > 1) w.put(v - (1u << (sym - 1)), sym - 1);
  }
}

std::string encode_lh5(const Block& b, const std::vector<Token>& tokens) {
  BitWriter w;
  write_block(w, b, tokens);
  return w.finish();
}

std::string apply(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    if (t.literal >= 0) {
      out += static_cast<char>(t.literal);
    } else {
      for (int i = 0; i < t.length; ++i) {
        size_t from = out.size() - t.distance;
        out += from < out.size() ? out[from] : ' ';
      }
    }
  }
  return out;
}

lha::Error decode_lh5(const std::string& stream, uint64_t size, std::string* out = nullptr) {
  lha::MemorySource src(stream.data(), stream.size());
  lha::VectorSink sink;
  uint16_t crc;
  lha::Error e = lha::decode(lha::Method::Lh5, src, 0, stream.size(), size, sink, &crc);
  if (out) out->assign(sink.bytes.begin(), sink.bytes.end());
  return e;
}

std::vector<Token> sample_tokens() {
  std::vector<Token> t;
  for (int c : std::string("LHA test: ")) t.push_back({static_cast<unsigned char>(c)});
  for (int i = 0; i < 256; ++i) t.push_back({i});
  t.push_back({-1, 3, 1});      // shortest match, nearest
  t.push_back({-1, 256, 7});    // longest, overlapping itself
  t.push_back({-1, 100, 266});  // into the literals
  t.push_back({-1, 20, 600});
  return t;
}

TEST(Lh5, ValidBlocksDecodeIncludingMatchesAndSingleCodes) {
  const std::vector<Token> tokens = sample_tokens();
  const std::string expected = apply(tokens);
  std::string out;
  ASSERT_EQ(lha::Error::None, decode_lh5(encode_lh5(Block(), tokens), expected.size(), &out));
  EXPECT_EQ(expected, out);

  // One symbol only: a run of 1000 bytes from lengths of 250 at distance 1, no bits per symbol.
  Block single;
  single.single_c = 250 + 253;
  single.single_p = 1;
  std::vector<Token> run = {{-1, 250, 1}, {-1, 250, 1}, {-1, 250, 1}, {-1, 250, 1}};
  single.block_size = 4;
  std::string stream = encode_lh5(single, {});
  ASSERT_EQ(lha::Error::None, decode_lh5(stream, 1000, &out));
  EXPECT_EQ(std::string(1000, ' '), out);  // the history starts as spaces
}

// A block of one code (its symbols take no bits) whose header ends in each of the last bytes
// before a boundary of the decoder's input chunk, at every bit offset: the refill that crosses
// into the next chunk may then leave the bit buffer as full as it gets, and the symbols after it
// consume nothing, so the fast loop that follows starts from that state. Built for every chunk
// size the tests use (the sanitizer builds with a small one), so the boundary is the chunk's.
TEST(Lh5, SingleCodeBlocksEndingAtTheInputChunkBoundary) {
  const size_t chunk = lha::detail::kInputChunk;
  const std::vector<Token> tail(300, Token{'b'});
  struct Single {
    const char* label;
    int c, p;  // the block's one literal-or-length symbol and one position symbol
    std::string (*expand)(int count);
  };
  const Single singles[] = {
      {"longest match at distance 1", 256 + 253, 0, [](int k) { return std::string(256 * k, 'a'); }},
      {"one literal", 'z', 0, [](int k) { return std::string(k, 'z'); }},
  };
  auto single_block = [](const Single& s) {
    Block b;
    b.single_c = s.c;
    b.single_p = s.p;
    b.block_size = 100;
    return b;
  };
  BitWriter probe1, probe2;
  write_block(probe1, Block(), {});
  write_block(probe2, single_block(singles[0]), {});
  const size_t header1 = probe1.bits();  // block 1's header; then 9 bits per literal 'a'
  const size_t header2 = probe2.bits();  // the single-code block's header: all of it
  size_t boundary = chunk;               // the first chunk boundary with room for some literals before it
  while (boundary * 8 < header1 + header2 + 400) boundary += chunk;
  for (const Single& single : singles) {
    for (size_t end = boundary * 8 - 320; end <= boundary * 8 + 16; ++end) {
      if ((end - header1 - header2) % 9 != 0) continue;
      const int n = static_cast<int>((end - header1 - header2) / 9);
      SCOPED_TRACE(std::string(single.label) + ", single-code header ending at bit " + std::to_string(end) +
                   " of a chunk boundary at bit " + std::to_string(boundary * 8));
      BitWriter w;
      write_block(w, Block(), std::vector<Token>(static_cast<size_t>(n), Token{'a'}));
      write_block(w, single_block(single), {});
      ASSERT_EQ(end, w.bits());
      write_block(w, Block(), tail);
      const std::string expected = std::string(static_cast<size_t>(n), 'a') + single.expand(100) + apply(tail);
      std::string out;
      ASSERT_EQ(lha::Error::None, decode_lh5(w.finish(), expected.size(), &out));
      EXPECT_TRUE(expected == out);
    }
  }
}

TEST(Lh5, BrokenCodeLengthTablesAreErrors) {
  const std::vector<Token> tokens = sample_tokens();
  const size_t size = apply(tokens).size();
  struct Case {
    const char* label;
    Block b;
  };
  std::vector<Case> cases;
  auto add = [&](const char* label, auto change) {
    Block b;
    change(b);
    cases.push_back({label, b});
  };
  add("code-length count past 19", [](Block& b) { b.pt_n = 20; });
  add("code length longer than 16", [](Block& b) {
    b.pt_len[10] = 17;
    b.pt_len[11] = 1;
  });
  add("over-full code-length code", [](Block& b) { b.pt_len[9] = 1; });
  add("literal count past 510", [](Block& b) { b.c_n = 511; });
  add("zero run past 510", [](Block& b) {
    b.c_n = 509;
    b.c_len.resize(500);
    b.extra_zero_run = 20 + 511;
  });
  add("single literal code out of range", [](Block& b) { b.single_c = 510; });
  add("over-full literal code", [](Block& b) { b.c_len[3] = 8; });
  add("position count past 14", [](Block& b) { b.p_n = 15; });
  add("single position code out of range", [](Block& b) { b.single_p = 14; });
  add("over-full position code", [](Block& b) { b.p_len[5] = 1; });
  add("block of zero symbols", [](Block& b) { b.block_size = 0; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_NE(lha::Error::None, decode_lh5(encode_lh5(c.b, tokens), size));
  }
}

TEST(Lh5, UnassignedCodesAndShortStreamsAreErrors) {
  const std::vector<Token> tokens = sample_tokens();
  const std::string stream = encode_lh5(Block(), tokens);
  const size_t size = apply(tokens).size();
  // Without a code for 'A' the literal code is incomplete: the last 9-bit pattern is unassigned.
  Block holey;
  holey.c_len['A'] = 0;
  holey.pt_len[0] = 2;  // a single zero length is code-length symbol 0
  holey.pt_len[10] = 2;
  std::string out;
  ASSERT_EQ(lha::Error::None, decode_lh5(encode_lh5(holey, {{'x'}, {'y'}}), 2, &out));
  EXPECT_EQ("xy", out);
  Token unassigned;
  unassigned.raw_bits = 0x1FF;
  unassigned.raw_len = 9;
  EXPECT_EQ(lha::Error::BadData, decode_lh5(encode_lh5(holey, {{'x'}, unassigned, {'y'}}), 3));
  // Every cut of a valid stream is an error, never a short result passed as good.
  for (size_t cut = 0; cut < stream.size(); ++cut) {
    std::string out;
    EXPECT_NE(lha::Error::None, decode_lh5(stream.substr(0, cut), size, &out)) << cut;
  }
  // More output claimed than the stream holds.
  EXPECT_NE(lha::Error::None, decode_lh5(stream, size + 5000));
}

TEST(Lh5, AbsurdOriginalSizeEndsAtTheEndOfTheStream) {
  const std::vector<Token> tokens = sample_tokens();
  EXPECT_EQ(lha::Error::Truncated, decode_lh5(encode_lh5(Block(), tokens), 0xFFFFFFFFull));
}

TEST(Decoders, GarbageNeverCrashesAnyMethod) {
  std::string junk;
  uint32_t x = 12345;
  for (int i = 0; i < 3000; ++i) {
    x = x * 1103515245 + 12345;
    junk += static_cast<char>(x >> 16);
  }
  for (lha::Method m : {lha::Method::Lh1, lha::Method::Lh4, lha::Method::Lh5, lha::Method::Lh6, lha::Method::Lh7,
                        lha::Method::Lhx, lha::Method::Lzs, lha::Method::Lz5, lha::Method::Stored}) {
    for (size_t len : {0u, 1u, 7u, 64u, 3000u}) {
      lha::MemorySource src(junk.data(), len);
      lha::NullSink sink;
      uint16_t crc;
      lha::Error e = lha::decode(m, src, 0, len, 100000, sink, &crc);
      // Short inputs cannot make 100000 bytes for the stored method; the others may, but
      // then the CRC decides. Either way no crash and a definite answer.
      if (m == lha::Method::Stored) EXPECT_NE(lha::Error::None, e);
    }
  }
}

}  // namespace
