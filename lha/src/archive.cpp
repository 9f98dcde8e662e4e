#include "lha/archive.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lha/crc16.h"
#include "lha/names.h"

namespace lha {
namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }
uint64_t le64(const uint8_t* p) { return le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32; }

// Level 3 headers carry 32-bit sizes; nothing real comes near these limits.
constexpr uint64_t kMaxHeaderSize = 1u << 20;
constexpr uint64_t kMaxExtendedHeader = 1u << 16;

// What the extended headers of one member say, gathered before they are applied.
struct Extended {
  bool has_name = false, has_dir = false, has_header_crc = false;
  std::string name, dir;
  uint16_t header_crc = 0;
  size_t header_crc_pos = 0;  // offset of the CRC field inside the header block (levels 2 and 3)
};

// ---- extended headers: {type, reader, minimum data length} -----------------------------------
// An extended header is its type byte, its data and the size of the next one. A reader sees
// the data only, and only once it is known to be at least `min_len` bytes long; shorter ones
// are ignored, as are unknown types.

using ExtendedReader = void (*)(const uint8_t* d, size_t n, Entry& e, Extended& x, size_t data_pos);

struct ExtendedType {
  uint8_t id;
  ExtendedReader read;
  size_t min_len;
};

constexpr ExtendedType kExtendedTypes[] = {
    {0x00,
     [](const uint8_t* d, size_t, Entry&, Extended& x, size_t at) {  // header CRC
       x.has_header_crc = true;
       x.header_crc = le16(d);
       x.header_crc_pos = at;
     },
     2},
    {0x01,
     [](const uint8_t* d, size_t n, Entry&, Extended& x, size_t) {  // file name
       x.has_name = true;
       x.name.assign(reinterpret_cast<const char*>(d), n);
     },
     0},
    {0x02,
     [](const uint8_t* d, size_t n, Entry&, Extended& x, size_t) {  // folder name
       x.has_dir = true;
       x.dir.assign(reinterpret_cast<const char*>(d), n);
     },
     0},
    {0x40,
     [](const uint8_t* d, size_t, Entry& e, Extended&, size_t) {  // MS-DOS attributes
       e.has_dos_attributes = true;
       e.dos_attributes = le16(d);
     },
     2},
    {0x41,
     [](const uint8_t* d, size_t, Entry& e, Extended&, size_t) {  // creation, write, access
       e.has_windows_time = true;
       e.windows_mtime = le64(d + 8);
     },
     24},
    {0x42,
     [](const uint8_t* d, size_t, Entry& e, Extended&, size_t) {  // 64-bit sizes
       if (e.level < 2) return;
       e.compressed_size = le64(d);
       e.original_size = le64(d + 8);
     },
     16},
    {0x50,
     [](const uint8_t* d, size_t, Entry& e, Extended&, size_t) {  // Unix mode
       e.has_unix_mode = true;
       e.unix_mode = le16(d);
     },
     2},
    {0x54,
     [](const uint8_t* d, size_t, Entry& e, Extended&, size_t) {  // Unix time
       e.has_unix_time = true;
       e.unix_time = le32(d);
     },
     4},
};

// Parses one extended header: `len` bytes from its type byte on, without the next size field;
// `pos_in_block` is where the type byte sits inside the header block (levels 2 and 3).
void apply_extended(const uint8_t* p, size_t len, Entry& e, Extended& x, size_t pos_in_block) {
  if (len == 0) return;
  for (const ExtendedType& t : kExtendedTypes) {
    if (t.id != p[0]) continue;
    if (len - 1 >= t.min_len) t.read(p + 1, len - 1, e, x, pos_in_block + 1);
    return;
  }
}

// Names may carry a comment after a zero byte (Amiga archivers).
std::string cut_at_nul(std::string s) {
  s.erase(std::find(s.begin(), s.end(), '\0'), s.end());
  return s;
}

// Position of the character `ch` (ASCII) in `s`, never the second byte of a double-byte one.
size_t find_char(const std::string& s, char ch) {
  for (size_t i = 0; i < s.size(); i += sjis_char_length(s, i))
    if (s[i] == ch) return i;
  return std::string::npos;
}

void set_names(Entry& e, std::string dir, std::string name) {
  dir = cut_at_nul(std::move(dir));
  name = cut_at_nul(std::move(name));
  e.stored_name = dir + name;
  std::string path = normalise_separators(dir);
  if (!path.empty() && path.back() != '/') path += '/';
  path += normalise_separators(name);
  if (e.method == Method::Directory) {
    size_t bar = find_char(path, '|');  // "name|target"
    if (bar != std::string::npos) {
      e.link_target = path.substr(bar + 1);
      path.resize(bar);
    }
  }
  // A member whose name ends in a separator and that holds nothing is a folder, whatever its
  // method says (some Amiga archivers store folders as empty -lh0- members).
  if (!path.empty() && path.back() == '/' && e.original_size == 0 && e.method == Method::Stored)
    e.method = Method::Directory;
  while (!path.empty() && path.back() == '/') path.pop_back();
  e.path = path;
}

}  // namespace

const char* error_text(Error e) {
  switch (e) {
    case Error::None: return "ok";
    case Error::Io: return "read error";
    case Error::NotArchive: return "not an LHA archive";
    case Error::Truncated: return "archive is truncated";
    case Error::HeaderChecksum: return "header checksum error";
    case Error::HeaderCrc: return "header CRC error";
    case Error::BadHeader: return "broken header";
    case Error::UnsupportedMethod: return "unsupported compression method";
    case Error::BadData: return "broken compressed data";
    case Error::DataCrc: return "CRC error";
    case Error::Write: return "write error";
  }
  return "unknown error";
}

Method method_from_id(const char id[5]) {
  if (id[0] != '-' || id[4] != '-') return Method::Unknown;
  char a = id[1], b = id[2], c = id[3];
  if (a == 'l' && b == 'h') {
    switch (c) {
      case '0': return Method::Stored;
      case '1': return Method::Lh1;
      case '4': return Method::Lh4;
      case '5': return Method::Lh5;
      case '6': return Method::Lh6;
      case '7': return Method::Lh7;
      case 'x': return Method::Lhx;
      case 'd': return Method::Directory;
      default: return Method::Unknown;
    }
  }
  if (a == 'l' && b == 'z') {
    switch (c) {
      case '4': return Method::Stored;
      case 's': return Method::Lzs;
      case '5': return Method::Lz5;
      default: return Method::Unknown;
    }
  }
  return Method::Unknown;
}

long long MemorySource::read_at(uint64_t offset, void* buffer, size_t size) {
  if (offset >= size_) return 0;
  size_t n = size_ - static_cast<size_t>(offset);
  if (n > size) n = size;
  std::memcpy(buffer, data_ + offset, n);
  return static_cast<long long>(n);
}

namespace {

// Reads exactly `size` bytes or reports why not.
Error read_exact(Source& src, uint64_t offset, void* buffer, size_t size) {
  long long got = src.read_at(offset, buffer, size);
  if (got < 0) return Error::Io;
  if (static_cast<size_t>(got) != size) return Error::Truncated;
  return Error::None;
}

// ---- the four header levels ----------------------------------------------------------------
//
// Every level starts with the same 22 bytes, except for the meaning of the first two:
//
//   offset  size  level 0/1              level 2              level 3
//      0      1   header size - 2        header size (2)      word size = 4 (2)
//      1      1   checksum of 2..end
//      2      5   method "-lh5-"
//      7      4   compressed size (level 1: extended headers included)
//     11      4   original size
//     15      4   MS-DOS time            Unix time            Unix time
//     19      1   attributes             0x20                 0x20
//     20      1   level
namespace field {
constexpr size_t kSize = 0, kChecksum = 1, kMethod = 2, kCompressed = 7, kOriginal = 11, kTime = 15, kAttributes = 19,
                 kLevel = 20;
constexpr size_t kCommon = 22;  // bytes read before the level is known
}  // namespace field

// Level 0 and 1, n = name length:
//     21      1   name length n
//     22      n   name (level 0: with the folder; level 1: usually without)
//   22+n      2   data CRC
//   24+n      1   OS id                  (level 0: optional)
//   25+n      .   level 0: optional extra bytes; level 1: optional, then at `size` the
//                 size of the first extended header (2), the headers following the block
namespace dos {
constexpr size_t kNameLength = 21, kName = 22;
constexpr size_t crc(size_t n) { return 22 + n; }
constexpr size_t os_id(size_t n) { return 24 + n; }
constexpr size_t min_size(int level, size_t n) { return (level == 0 ? 22 : 25) + n; }  // `size` at least
}  // namespace dos

// Level 2:
//     21      2   data CRC
//     23      1   OS id
//     24      2   size of the first extended header; the headers follow inside the block
//     26          first extended header
//
// Level 3 (sizes of 4 bytes throughout):
//     21      2   data CRC
//     23      1   OS id
//     24      4   header size
//     28      4   size of the first extended header
//     32          first extended header
namespace block {
constexpr size_t kCrc = 21, kOsId = 23;
constexpr size_t kL2First = 24, kL2Base = 26;
constexpr size_t kL3Size = 24, kL3First = 28, kL3Base = 32;
}  // namespace block

// Fields the levels share.
void read_common(const uint8_t* h, Entry& e) {
  std::memcpy(e.method_id, h + field::kMethod, 5);
  e.method_id[5] = 0;
  e.method = method_from_id(e.method_id);
  e.level = h[field::kLevel];
  e.compressed_size = le32(h + field::kCompressed);
  e.original_size = le32(h + field::kOriginal);
}

// Level 0 and 1: the header block with its checksum, name and data CRC.
Error read_dos_block(Source& src, uint64_t offset, const uint8_t* common, Entry& e, std::vector<uint8_t>& h,
                     std::string& name) {
  const size_t size = common[field::kSize];
  if (size + 2 < field::kCommon) return Error::BadHeader;
  h.resize(size + 2);
  if (Error err = read_exact(src, offset, h.data(), h.size()); err != Error::None) return err;
  unsigned sum = 0;
  for (size_t i = field::kMethod; i < h.size(); ++i) sum += h[i];
  if ((sum & 0xFF) != h[field::kChecksum]) return Error::HeaderChecksum;
  const size_t n = h[dos::kNameLength];
  if (size < dos::min_size(e.level, n)) return Error::BadHeader;
  name.assign(reinterpret_cast<const char*>(h.data() + dos::kName), n);
  e.crc = le16(h.data() + dos::crc(n));
  e.has_dos_time = true;
  e.dos_time = le32(h.data() + field::kTime);
  e.has_dos_attributes = true;
  e.dos_attributes = h[field::kAttributes];
  e.header_size = e.data_offset = 0;
  return Error::None;
}

Error read_level0(Source& src, uint64_t offset, const uint8_t* common, Entry& e) {
  std::vector<uint8_t> h;
  std::string name;
  if (Error err = read_dos_block(src, offset, common, e, h, name); err != Error::None) return err;
  const size_t n = name.size();
  if (h.size() > dos::os_id(n)) e.os_id = h[dos::os_id(n)];
  e.header_size = h.size();
  e.data_offset = offset + h.size();
  set_names(e, std::string(), name);
  return Error::None;
}

Error read_level1(Source& src, uint64_t offset, const uint8_t* common, Entry& e) {
  std::vector<uint8_t> h;
  std::string name;
  if (Error err = read_dos_block(src, offset, common, e, h, name); err != Error::None) return err;
  e.os_id = h[dos::os_id(name.size())];
  // The extended headers follow the block and count as compressed data: their running total
  // may never pass the compressed size.
  Extended x;
  uint64_t pos = offset + h.size();
  uint64_t total = 0;
  uint64_t next = le16(h.data() + h.size() - 2);
  std::vector<uint8_t> xb;
  while (next != 0) {
    total += next;
    if (next < 3 || total > e.compressed_size) return Error::BadHeader;
    xb.resize(next);
    if (Error err = read_exact(src, pos, xb.data(), xb.size()); err != Error::None) return err;
    apply_extended(xb.data(), next - 2, e, x, 0);
    pos += next;
    next = le16(xb.data() + next - 2);
  }
  e.compressed_size -= total;
  e.header_size = pos - offset;
  e.data_offset = pos;
  set_names(e, x.has_dir ? x.dir : std::string(), x.has_name ? x.name : name);
  return Error::None;
}

// Level 2 and 3 keep their extended headers inside one block of `header_size` bytes.
struct BlockLayout {
  size_t base;        // where the first extended header starts
  size_t first_size;  // where its size is
  size_t size_field;  // bytes of every size field
};
constexpr BlockLayout kLevel2{block::kL2Base, block::kL2First, 2};
constexpr BlockLayout kLevel3{block::kL3Base, block::kL3First, 4};

Error read_block_header(Source& src, uint64_t offset, uint64_t header_size, size_t slack, const BlockLayout& l,
                        Entry& e, bool* crc_checked) {
  if (header_size < l.base || header_size > kMaxHeaderSize) return Error::BadHeader;
  std::vector<uint8_t> h(static_cast<size_t>(header_size) + slack);
  long long got = src.read_at(offset, h.data(), h.size());
  if (got < 0) return Error::Io;
  if (static_cast<uint64_t>(got) < header_size) return Error::Truncated;
  const size_t avail = static_cast<size_t>(got);
  auto size_at = [&](size_t at) -> uint64_t { return l.size_field == 4 ? le32(h.data() + at) : le16(h.data() + at); };
  e.crc = le16(h.data() + block::kCrc);
  e.os_id = h[block::kOsId];
  e.has_unix_time = true;
  e.unix_time = le32(h.data() + field::kTime);
  Extended x;
  uint64_t next = size_at(l.first_size);
  size_t pos = l.base;
  while (next != 0) {
    if (next < 1 + l.size_field || next > kMaxExtendedHeader || next > avail - pos) return Error::BadHeader;
    apply_extended(h.data() + pos, static_cast<size_t>(next) - l.size_field, e, x, pos);
    pos += static_cast<size_t>(next);
    next = size_at(pos - l.size_field);
  }
  if (pos > header_size + slack) return Error::BadHeader;
  if (pos > header_size) header_size = pos;
  h.resize(static_cast<size_t>(header_size));
  if (x.has_header_crc) {
    h[x.header_crc_pos] = h[x.header_crc_pos + 1] = 0;
    if (crc16(h.data(), h.size()) != x.header_crc) return Error::HeaderCrc;
    if (crc_checked) *crc_checked = true;
  }
  e.header_size = header_size;
  e.data_offset = offset + header_size;
  set_names(e, x.has_dir ? x.dir : std::string(), x.has_name ? x.name : std::string());
  return Error::None;
}

Error read_level2(Source& src, uint64_t offset, const uint8_t* common, Entry& e, bool* crc_checked) {
  // Some level 2 writers (OS-9) leave the size field itself out of the header size; their
  // extended headers then run two bytes past it. Those two bytes are read as well.
  return read_block_header(src, offset, le16(common + field::kSize), 2, kLevel2, e, crc_checked);
}

Error read_level3(Source& src, uint64_t offset, const uint8_t* common, Entry& e, bool* crc_checked) {
  if (le16(common + field::kSize) != 4) return Error::BadHeader;
  uint8_t size[4];
  if (Error err = read_exact(src, offset + block::kL3Size, size, 4); err != Error::None) return err;
  return read_block_header(src, offset, le32(size), 0, kLevel3, e, crc_checked);
}

}  // namespace

Error Archive::read_header(uint64_t offset, Entry& e, bool* crc_checked) {
  e = Entry();
  e.header_offset = offset;
  if (crc_checked) *crc_checked = false;
  uint8_t common[field::kCommon];
  if (Error err = read_exact(src_, offset, common, sizeof common); err != Error::None) return err;
  if (common[field::kMethod] != '-' || common[field::kMethod + 4] != '-') return Error::NotArchive;
  read_common(common, e);
  switch (e.level) {
    case 0: return read_level0(src_, offset, common, e);
    case 1: return read_level1(src_, offset, common, e);
    case 2: return read_level2(src_, offset, common, e, crc_checked);
    case 3: return read_level3(src_, offset, common, e, crc_checked);
    default: return Error::BadHeader;
  }
}

bool Archive::next(Entry& entry) {
  if (done_ || error_ != Error::None) return false;
  uint8_t first = 0;
  long long got = src_.read_at(offset_, &first, 1);
  if (got < 0) {
    error_ = Error::Io;
    return false;
  }
  // A zero byte marks the end, and so does the end of the data at a header boundary. But a
  // level 2 header of 256, 512... bytes starts with a zero byte too (the low byte of its size):
  // where a zero byte starts a level 2 header whose CRC is right, it is that header.
  bool crc_checked = false;
  Error err = got == 0 ? Error::None : read_header(offset_, entry, &crc_checked);
  const bool end = got == 0 || (first == 0 && !(err == Error::None && entry.level == 2 && crc_checked));
  if (end) {
    // An archive without a single member is no archive (an empty file, zeros, an end mark).
    if (first_) error_ = Error::NotArchive;
    done_ = true;
    return false;
  }
  if (err == Error::None && entry.data_offset + entry.compressed_size > src_.size()) err = Error::Truncated;
  if (err == Error::None && entry.data_offset + entry.compressed_size < entry.data_offset) err = Error::BadHeader;
  if (err != Error::None) {
    if (!first_ && err == Error::NotArchive) err = Error::BadHeader;
    error_ = err;
    return false;
  }
  first_ = false;
  offset_ = entry.data_offset + entry.compressed_size;
  return true;
}

}  // namespace lha
