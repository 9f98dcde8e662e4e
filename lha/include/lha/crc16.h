// CRC-16 of LHA archives: polynomial x^16 + x^15 + x^2 + 1, bit-reversed (0xA001), initial value 0.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lha {

uint16_t crc16_update(uint16_t crc, const void* data, size_t size);

inline uint16_t crc16(const void* data, size_t size) { return crc16_update(0, data, size); }

}  // namespace lha
