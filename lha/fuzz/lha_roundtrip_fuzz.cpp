// libFuzzer target of the writer: any input is compressed, decoded again and compared; a
// difference, a failure or a crash is a fault. The first byte picks the method (bits 0-1),
// how the rest becomes the data (bit 2: as it is, or as a recipe of runs, copies from far back
// and noise, which makes inputs of up to 600 KiB that reach past windows, blocks and the
// pieces parsed apart), whether one thread and three give the same bytes (bit 3) and whether
// the data goes through a whole archive and our reader (bit 4, stored where not smaller).
//
// Built and run by the test suite for a bounded time (tests/lha/fuzz_roundtrip.sh); by hand:
//   CC=clang CXX=clang++ cmake -S . -B out/fuzz -DTOVRIN_FUZZ=ON
//   cmake --build out/fuzz --target lha_roundtrip_fuzz
//   out/fuzz/lha/lha_roundtrip_fuzz -max_total_time=600 -timeout=60 /tmp/roundtrip-corpus
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lha/archive.h"
#include "lha/writer.h"

namespace {

constexpr size_t kMaxData = 600 * 1024;

// Ops, each an op byte and its arguments (missing bytes read as zero):
//   0 literal bytes: count-1 (1), the bytes
//   1 copy: distance (1 or 3), length-1 (1); a first distance byte of 0x80 or more gives a
//     distance near a window's size (8, 16, 32 or 64 KiB, -16 to +15), else it and two more
//     give any distance up to 128 KiB
//   2 run: byte (1), length/16 (1); its length%16 and a repeat factor come from the op byte
//   3 noise: seed (2), length/64 (1)
std::vector<uint8_t> expand(const uint8_t* p, size_t n) {
  std::vector<uint8_t> out;
  size_t i = 0;
  auto next = [&]() -> uint32_t { return i < n ? p[i++] : 0; };
  while (i < n && out.size() < kMaxData) {
    const uint32_t op = next();
    switch (op & 3) {
      case 0: {
        for (uint32_t k = next() + 1; k > 0 && i < n; --k) out.push_back(p[i++]);
        break;
      }
      case 1: {
        static const uint32_t kNear[] = {8192, 16384, 32768, 65536};
        const uint32_t a = next();
        const uint32_t dist = a >= 0x80 ? kNear[a >> 5 & 3] + (a & 0x1F) - 16 : a | next() << 8 | (next() & 1) << 16;
        const uint32_t len = next() + 1;
        if (dist == 0 || dist > out.size()) break;
        for (uint32_t k = 0; k < len; ++k) out.push_back(out[out.size() - dist]);
        break;
      }
      case 2: {
        const uint8_t b = static_cast<uint8_t>(next());
        const uint32_t len = next() * 16 + (op >> 4) + 1;
        out.insert(out.end(), len * (1 + (op >> 2 & 3) * 20), b);
        break;
      }
      case 3: {
        uint32_t x = next() | next() << 8;
        for (uint32_t k = (next() + 1) * 64; k > 0; --k) {
          x = x * 1103515245u + 12345u;
          out.push_back(static_cast<uint8_t>(x >> 16));
        }
        break;
      }
    }
  }
  if (out.size() > kMaxData) out.resize(kMaxData);
  return out;
}

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "round trip fault: %s\n", what);
  std::abort();
}

std::vector<uint8_t> compress(lha::Method m, const std::vector<uint8_t>& data, unsigned threads, uint16_t* crc) {
  lha::MemorySource src(data.data(), data.size());
  lha::VectorSink sink;
  if (lha::encode(m, src, sink, crc, threads) != lha::Error::None) fault("encode failed");
  return sink.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
  if (size == 0) return 0;
  static const lha::Method methods[] = {lha::Method::Lh5, lha::Method::Lh6, lha::Method::Lh7, lha::Method::Lh7};
  const uint8_t how = in[0];
  const lha::Method m = methods[how & 3];
  const std::vector<uint8_t> data = (how & 4) ? expand(in + 1, size - 1) : std::vector<uint8_t>(in + 1, in + size);

  uint16_t crc = 0;
  const std::vector<uint8_t> stream = compress(m, data, 1, &crc);
  lha::MemorySource packed(stream.data(), stream.size());
  lha::VectorSink out;
  uint16_t out_crc = 0;
  if (lha::decode(m, packed, 0, stream.size(), data.size(), out, &out_crc) != lha::Error::None) fault("decode failed");
  if (out.bytes != data) fault("decoded bytes differ");
  if (out_crc != crc) fault("CRC differs");
  if (how & 8) {
    uint16_t crc3;
    if (compress(m, data, 3, &crc3) != stream) fault("three threads made other bytes");
  }
  if (how & 16) {
    lha::VectorOutput archive;
    lha::ArchiveWriter w(archive, m);
    lha::MemberInfo info;
    info.path = "dir/member.bin";
    lha::MemorySource src(data.data(), data.size());
    if (w.add_file(info, src) != lha::Error::None || w.finish() != lha::Error::None) fault("archive not written");
    lha::MemorySource bytes(archive.bytes.data(), archive.bytes.size());
    lha::Archive a(bytes);
    lha::Entry e;
    if (!a.next(e)) fault("archive not read");
    lha::VectorSink back;
    if (a.extract(e, back) != lha::Error::None || back.bytes != data || e.path != info.path) fault("member differs");
    if (a.next(e) || a.error() != lha::Error::None) fault("archive does not end after its member");
  }
  return 0;
}
