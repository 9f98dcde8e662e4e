// Sequential reader of an LHA archive: headers of levels 0 to 3, then each member's data.
#pragma once
#include <cstdint>

#include "lha/entry.h"
#include "lha/error.h"
#include "lha/io.h"

namespace lha {

// Decodes `compressed_size` bytes of `method` data starting at `offset` of `src` into `sink`,
// producing exactly `original_size` bytes, and stores their CRC-16 in `*crc`.
// Memory use depends on the method's window only.
Error decode(Method method, Source& src, uint64_t offset, uint64_t compressed_size, uint64_t original_size, Sink& sink,
             uint16_t* crc);

class Archive {
 public:
  explicit Archive(Source& src) : src_(src) {}

  // Reads the next header. Returns true with `entry` filled, or false at the end of the archive
  // (error() == None) or on an error (error() says which). After an error the archive stays
  // in that state. An archive without any member (an empty file, zeros, an end mark alone)
  // ends with Error::NotArchive.
  bool next(Entry& entry);

  Error error() const { return error_; }

  // Decodes the member's data into `sink` and checks its size and CRC. Entries may be
  // extracted in any order, any number of times.
  Error extract(const Entry& entry, Sink& sink);

 private:
  // Reads the header at `offset`; *crc_checked tells whether a header CRC was present and right.
  Error read_header(uint64_t offset, Entry& entry, bool* crc_checked = nullptr);
  Source& src_;
  uint64_t offset_ = 0;
  bool first_ = true;
  bool done_ = false;
  Error error_ = Error::None;
};

}  // namespace lha
