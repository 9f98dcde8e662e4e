#include "lha/crc16.h"

#include <cstring>

namespace lha {
namespace {

// Sixteen tables so that sixteen input bytes are folded per step (slicing by 16): t[s][b] is
// the CRC of byte b followed by s zero bytes.
constexpr int kSlices = 16;
struct Tables {
  uint16_t t[kSlices][256];
  Tables() {
    for (unsigned i = 0; i < 256; ++i) {
      unsigned c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
      t[0][i] = static_cast<uint16_t>(c);
    }
    for (unsigned i = 0; i < 256; ++i)
      for (int s = 1; s < kSlices; ++s) t[s][i] = static_cast<uint16_t>((t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF]);
  }
};

const Tables& tables() {
  static const Tables instance;
  return instance;
}

}  // namespace

uint16_t crc16_update(uint16_t crc, const void* data, size_t size) {
  const Tables& tb = tables();
  const auto* p = static_cast<const uint8_t*>(data);
  unsigned c = crc;
  while (size >= kSlices) {
    c = tb.t[15][p[0] ^ (c & 0xFF)] ^ tb.t[14][p[1] ^ (c >> 8)] ^ tb.t[13][p[2]] ^ tb.t[12][p[3]] ^ tb.t[11][p[4]] ^
        tb.t[10][p[5]] ^ tb.t[9][p[6]] ^ tb.t[8][p[7]] ^ tb.t[7][p[8]] ^ tb.t[6][p[9]] ^ tb.t[5][p[10]] ^
        tb.t[4][p[11]] ^ tb.t[3][p[12]] ^ tb.t[2][p[13]] ^ tb.t[1][p[14]] ^ tb.t[0][p[15]];
    p += kSlices;
    size -= kSlices;
  }
  while (size--) c = (c >> 8) ^ tb.t[0][(c ^ *p++) & 0xFF];
  return static_cast<uint16_t>(c);
}

}  // namespace lha
