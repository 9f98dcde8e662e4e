#include "lha/crc16.h"

#include <cstring>

namespace lha {
namespace {

// Eight tables so that eight input bytes are folded per step (slicing by 8).
struct Tables {
  uint16_t t[8][256];
  Tables() {
    for (unsigned i = 0; i < 256; ++i) {
      unsigned c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
      t[0][i] = static_cast<uint16_t>(c);
    }
    for (unsigned i = 0; i < 256; ++i)
      for (int s = 1; s < 8; ++s)
        t[s][i] = static_cast<uint16_t>((t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF]);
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
  while (size >= 8) {
    unsigned b0 = p[0] ^ (c & 0xFF), b1 = p[1] ^ (c >> 8);
    c = tb.t[7][b0] ^ tb.t[6][b1] ^ tb.t[5][p[2]] ^ tb.t[4][p[3]] ^ tb.t[3][p[4]] ^ tb.t[2][p[5]] ^
        tb.t[1][p[6]] ^ tb.t[0][p[7]];
    p += 8;
    size -= 8;
  }
  while (size--) c = (c >> 8) ^ tb.t[0][(c ^ *p++) & 0xFF];
  return static_cast<uint16_t>(c);
}

}  // namespace lha
