#include "lha/archive.h"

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

// Parses one extended header (its type byte and data, without the size field).
void apply_extended(const uint8_t* p, size_t len, Entry& e, Extended& x, size_t pos_in_block) {
  if (len == 0) return;
  uint8_t type = p[0];
  const uint8_t* d = p + 1;
  size_t n = len - 1;
  switch (type) {
    case 0x00:
      if (n >= 2) {
        x.has_header_crc = true;
        x.header_crc = le16(d);
        x.header_crc_pos = pos_in_block + 1;
      }
      break;
    case 0x01:
      x.has_name = true;
      x.name.assign(reinterpret_cast<const char*>(d), n);
      break;
    case 0x02:
      x.has_dir = true;
      x.dir.assign(reinterpret_cast<const char*>(d), n);
      break;
    case 0x40:
      if (n >= 2) {
        e.has_dos_attributes = true;
        e.dos_attributes = le16(d);
      }
      break;
    case 0x41:
      if (n >= 24) {
        e.has_windows_time = true;
        e.windows_mtime = le64(d + 8);  // creation, last write, last access
      }
      break;
    case 0x42:
      if (n >= 16 && e.level >= 2) {
        e.compressed_size = le64(d);
        e.original_size = le64(d + 8);
      }
      break;
    case 0x50:
      if (n >= 2) {
        e.has_unix_mode = true;
        e.unix_mode = le16(d);
      }
      break;
    case 0x54:
      if (n >= 4) {
        e.has_unix_time = true;
        e.unix_time = le32(d);
      }
      break;
    default:
      break;
  }
}

// Names may carry a comment after a zero byte (Amiga archivers).
std::string cut_at_nul(std::string s) {
  size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  return s;
}

void set_names(Entry& e, std::string dir, std::string name) {
  dir = cut_at_nul(std::move(dir));
  name = cut_at_nul(std::move(name));
  e.stored_name = dir + name;
  std::string path = normalise_separators(dir);
  if (!path.empty() && path.back() != '/') path += '/';
  path += normalise_separators(name);
  if (e.method == Method::Directory) {
    size_t bar = path.find('|');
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

}  // namespace

Error Archive::read_header(uint64_t offset, Entry& e) {
  e = Entry();
  e.header_offset = offset;
  uint8_t base[22];
  if (Error err = read_exact(src_, offset, base, sizeof base); err != Error::None) return err;
  if (base[2] != '-' || base[6] != '-') return Error::NotArchive;
  std::memcpy(e.method_id, base + 2, 5);
  e.method_id[5] = 0;
  e.method = method_from_id(e.method_id);
  e.level = base[20];
  e.compressed_size = le32(base + 7);
  e.original_size = le32(base + 11);
  Extended x;

  if (e.level == 0 || e.level == 1) {
    const size_t hs = base[0];
    if (hs < 20) return Error::BadHeader;  // the fixed fields alone need 22 bytes
    std::vector<uint8_t> h(hs + 2);
    if (Error err = read_exact(src_, offset, h.data(), h.size()); err != Error::None) return err;
    unsigned sum = 0;
    for (size_t i = 2; i < h.size(); ++i) sum += h[i];
    if ((sum & 0xFF) != h[1]) return Error::HeaderChecksum;
    const size_t name_len = h[21];
    const size_t min_size = (e.level == 0 ? 22 : 25) + name_len;
    if (hs < min_size) return Error::BadHeader;
    std::string name(reinterpret_cast<const char*>(h.data() + 22), name_len);
    e.crc = le16(h.data() + 22 + name_len);
    e.has_dos_time = true;
    e.dos_time = le32(h.data() + 15);
    e.has_dos_attributes = true;
    e.dos_attributes = h[19];
    uint64_t pos = offset + h.size();
    uint64_t extended_total = 0;
    if (e.level == 0) {
      if (hs >= 23 + name_len) e.os_id = h[24 + name_len];
    } else {
      e.os_id = h[24 + name_len];
      uint64_t next = le16(h.data() + hs);
      std::vector<uint8_t> xb;
      while (next != 0) {
        if (next < 3) return Error::BadHeader;
        xb.resize(next);
        if (Error err = read_exact(src_, pos, xb.data(), xb.size()); err != Error::None) return err;
        apply_extended(xb.data(), next - 2, e, x, 0);
        pos += next;
        extended_total += next;
        next = le16(xb.data() + next - 2);
      }
      // Level 1 counts the extended headers as part of the compressed size.
      if (extended_total > e.compressed_size) return Error::BadHeader;
      e.compressed_size -= extended_total;
    }
    e.header_size = pos - offset;
    e.data_offset = pos;
    set_names(e, x.has_dir ? x.dir : std::string(), x.has_name ? x.name : name);
  } else if (e.level == 2 || e.level == 3) {
    const bool l3 = e.level == 3;
    uint8_t more[10];
    if (Error err = read_exact(src_, offset + 22, more, l3 ? 10 : 4); err != Error::None) return err;
    uint64_t hs = l3 ? le32(more + 2) : le16(base);
    const size_t base_size = l3 ? 32 : 26;
    if (l3 && le16(base) != 4) return Error::BadHeader;
    if (hs < base_size || hs > kMaxHeaderSize) return Error::BadHeader;
    // Some level 2 writers (OS-9) leave the size field itself out of the header size; their
    // extended headers then run two bytes past it. Those two bytes are read as well.
    const size_t slack = l3 ? 0 : 2;
    std::vector<uint8_t> h(static_cast<size_t>(hs) + slack);
    long long got = src_.read_at(offset, h.data(), h.size());
    if (got < 0) return Error::Io;
    if (static_cast<uint64_t>(got) < hs) return Error::Truncated;
    const size_t avail = static_cast<size_t>(got);
    e.crc = le16(h.data() + 21);
    e.os_id = h[23];
    e.has_unix_time = true;
    e.unix_time = le32(h.data() + 15);
    const size_t size_field = l3 ? 4 : 2;
    uint64_t next = l3 ? le32(h.data() + 28) : le16(h.data() + 24);
    size_t pos = base_size;
    while (next != 0) {
      if (next < 1 + size_field || next > kMaxExtendedHeader || next > avail - pos) return Error::BadHeader;
      const uint8_t* p = h.data() + pos;
      apply_extended(p, static_cast<size_t>(next) - size_field, e, x, pos);
      const uint8_t* nf = p + next - size_field;
      pos += static_cast<size_t>(next);
      next = l3 ? le32(nf) : le16(nf);
    }
    if (pos > hs + slack) return Error::BadHeader;
    if (pos > hs) hs = pos;
    h.resize(static_cast<size_t>(hs));
    if (x.has_header_crc) {
      h[x.header_crc_pos] = h[x.header_crc_pos + 1] = 0;
      if (crc16(h.data(), h.size()) != x.header_crc) return Error::HeaderCrc;
    }
    e.header_size = hs;
    e.data_offset = offset + hs;
    set_names(e, x.has_dir ? x.dir : std::string(), x.has_name ? x.name : std::string());
  } else {
    return Error::BadHeader;
  }
  return Error::None;
}

bool Archive::next(Entry& entry) {
  if (done_ || error_ != Error::None) return false;
  uint8_t first;
  long long got = src_.read_at(offset_, &first, 1);
  if (got < 0) {
    error_ = Error::Io;
    return false;
  }
  // A zero byte marks the end; so does the end of the data at a header boundary (an empty
  // file is no archive at all).
  if (got == 0 || first == 0) {
    if (got == 0 && first_) error_ = Error::NotArchive;
    done_ = true;
    return false;
  }
  Error err = read_header(offset_, entry);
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

Error Archive::extract(const Entry& entry, Sink& sink) {
  if (entry.method == Method::Directory) return Error::None;
  if (entry.method == Method::Unknown) return Error::UnsupportedMethod;
  if (entry.data_offset + entry.compressed_size > src_.size()) return Error::Truncated;
  uint16_t crc = 0;
  Error err = decode(entry.method, src_, entry.data_offset, entry.compressed_size, entry.original_size, sink, &crc);
  if (err != Error::None) return err;
  if (crc != entry.crc) return Error::DataCrc;
  return Error::None;
}

}  // namespace lha
