// -lh0-, -lz4-: the data as it is, copied in pieces with its CRC.
#include <vector>

#include "decoder.h"
#include "lha/crc16.h"

namespace lha {
namespace detail {

Error copy_stored(Source& src, uint64_t offset, uint64_t compressed, uint64_t original, Sink& sink, uint16_t* crc) {
  if (compressed != original) return Error::BadHeader;
  std::vector<uint8_t> buf(64 * 1024);
  uint16_t c = 0;
  while (original > 0) {
    size_t want = original < buf.size() ? static_cast<size_t>(original) : buf.size();
    long long got = src.read_at(offset, buf.data(), want);
    if (got < 0) return Error::Io;
    if (static_cast<size_t>(got) != want) return Error::Truncated;
    c = crc16_update(c, buf.data(), want);
    if (!sink.write(buf.data(), want)) return Error::Write;
    offset += want;
    original -= want;
  }
  *crc = c;
  return Error::None;
}

}  // namespace detail
}  // namespace lha
