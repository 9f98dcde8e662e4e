// One member of an archive as described by its header.
#pragma once
#include <cstdint>
#include <string>

namespace lha {

enum class Method {
  Stored,     // -lh0-, -lz4-
  Lh1,        // 4 KiB window, adaptive Huffman
  Lh4,        // static Huffman, 4 KiB window
  Lh5,        // 8 KiB
  Lh6,        // 32 KiB
  Lh7,        // 64 KiB
  Lhx,        // 512 KiB
  Lzs,        // 2 KiB window, plain LZSS bit stream
  Lz5,        // 4 KiB window, byte-oriented LZSS
  Directory,  // -lhd-: no data
  Unknown,
};

Method method_from_id(const char id[5]);

struct Entry {
  char method_id[6] = {};  // the five bytes as stored, e.g. "-lh5-", zero-terminated
  Method method = Method::Unknown;
  int level = 0;
  uint8_t os_id = 0;

  uint64_t header_offset = 0;
  uint64_t header_size = 0;  // bytes from header_offset to the data, extended headers included
  uint64_t data_offset = 0;
  uint64_t compressed_size = 0;  // of the data only
  uint64_t original_size = 0;
  uint16_t crc = 0;  // CRC-16 of the original data

  // Name bytes exactly as stored, directory part first (its separators as stored).
  std::string stored_name;
  // The same name with every separator ('\' outside a double-byte character, '/', 0xFF) turned
  // into '/'. Bytes are otherwise passed through (Shift-JIS from Japanese archivers).
  std::string path;
  // Target of a symbolic link stored by Unix archivers ("name|target"); empty otherwise.
  std::string link_target;

  bool has_dos_attributes = false;
  uint16_t dos_attributes = 0;
  bool has_dos_time = false;
  uint32_t dos_time = 0;  // MS-DOS date (high word) and time (low word), local time
  bool has_unix_time = false;
  int64_t unix_time = 0;  // seconds since 1970, UTC
  bool has_windows_time = false;
  uint64_t windows_mtime = 0;  // FILETIME: 100 ns since 1601, UTC
  bool has_unix_mode = false;
  uint16_t unix_mode = 0;

  bool is_directory() const { return method == Method::Directory && !is_symlink(); }
  bool is_symlink() const {
    return method == Method::Directory && (!link_target.empty() || (has_unix_mode && (unix_mode & 0xF000) == 0xA000));
  }
};

}  // namespace lha
