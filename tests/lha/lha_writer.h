// Hand-built LHA archives for tests: members of header level 0, 1 or 2 with any name, stored
// data or given compressed bytes, and fields that can be set wrong on purpose.
// Independent of the code under test (its own CRC).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lhatest {

inline uint16_t crc16(const std::string& s) {
  unsigned c = 0;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
  }
  return static_cast<uint16_t>(c);
}

struct Member {
  std::string name;    // bytes as stored; level 0/1 keep '\' separators, level 2 gets '\xFF'
  std::string data;    // original contents
  std::string packed;  // compressed bytes; empty: stored (-lh0-) copy of data
  std::string method = "-lh0-";
  int level = 0;
  uint32_t dos_time = 0x5A2B6000;   // 2025-01-11 12:00:00 local
  uint32_t unix_time = 1700000000;  // level 2
  uint8_t attributes = 0x20;
  // Deliberate faults.
  int crc_delta = 0;            // added to the stored data CRC
  int checksum_delta = 0;       // added to the level 0/1 header checksum
  bool bad_header_crc = false;  // level 2: a wrong header CRC extended header
  bool header_crc = true;       // level 2: write the header CRC extended header at all
  int64_t size_delta = 0;       // added to the stored compressed size
  std::string dir;              // level 1/2: directory extended header ('\xFF' separated)
  bool zero_size_byte = false;  // level 2: keep a header size of 256, 512... (first byte 0)
};

inline void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

inline std::string member_bytes(const Member& m) {
  const std::string payload = m.packed.empty() && m.method == "-lh0-" ? m.data : m.packed;
  const uint16_t crc = static_cast<uint16_t>(crc16(m.data) + m.crc_delta);
  std::string h;
  if (m.level == 0 || m.level == 1) {
    std::string ext;  // level 1 extended headers, each followed by the next one's size
    if (m.level == 1 && !m.dir.empty()) {
      ext += '\x02';
      ext += m.dir;
    }
    h += '\0';  // size, later
    h += '\0';  // checksum, later
    h += m.method;
    uint32_t csize = static_cast<uint32_t>(payload.size() + (ext.empty() ? 0 : ext.size() + 2) + m.size_delta);
    put32(h, csize);
    put32(h, static_cast<uint32_t>(m.data.size()));
    put32(h, m.dos_time);
    h += static_cast<char>(m.level == 0 ? m.attributes : 0x20);
    h += static_cast<char>(m.level);
    h += static_cast<char>(m.name.size());
    h += m.name;
    put16(h, crc);
    if (m.level == 1) {
      h += 'M';
      put16(h, ext.empty() ? 0 : static_cast<unsigned>(ext.size() + 2));
    }
    h[0] = static_cast<char>(h.size() - 2);
    unsigned sum = 0;
    for (size_t i = 2; i < h.size(); ++i) sum += static_cast<unsigned char>(h[i]);
    h[1] = static_cast<char>(sum + m.checksum_delta);
    if (!ext.empty()) {
      h += ext;
      put16(h, 0);
    }
    return h + payload;
  }
  // Level 2: extended headers for the header CRC, the name and the folder.
  std::vector<std::string> exts;
  if (m.header_crc) exts.push_back(std::string("\x00\x00\x00", 3));
  exts.push_back("\x01" + m.name);
  if (!m.dir.empty()) exts.push_back("\x02" + m.dir);
  h += std::string(2, '\0');
  h += m.method;
  put32(h, static_cast<uint32_t>(payload.size() + m.size_delta));
  put32(h, static_cast<uint32_t>(m.data.size()));
  put32(h, m.unix_time);
  h += '\x20';
  h += '\x02';
  put16(h, crc);
  h += 'M';
  put16(h, exts.empty() ? 0 : static_cast<unsigned>(exts[0].size() + 2));
  size_t crc_at = 0;
  for (size_t i = 0; i < exts.size(); ++i) {
    if (exts[i][0] == '\0') crc_at = h.size() + 1;
    h += exts[i];
    put16(h, i + 1 < exts.size() ? static_cast<unsigned>(exts[i + 1].size() + 2) : 0);
  }
  if ((h.size() & 0xFF) == 0 && !m.zero_size_byte) h += '\0';  // a first byte of zero looks like the end mark
  h[0] = static_cast<char>(h.size() & 0xFF);
  h[1] = static_cast<char>(h.size() >> 8);
  if (m.header_crc) {
    uint16_t hc = static_cast<uint16_t>(crc16(h) + (m.bad_header_crc ? 1 : 0));
    h[crc_at] = static_cast<char>(hc & 0xFF);
    h[crc_at + 1] = static_cast<char>(hc >> 8);
  }
  return h + payload;
}

inline std::string archive_bytes(const std::vector<Member>& members, bool end_mark = true) {
  std::string a;
  for (const Member& m : members) a += member_bytes(m);
  if (end_mark) a += '\0';
  return a;
}

}  // namespace lhatest
