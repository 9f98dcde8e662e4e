// libFuzzer target: the input is read as an archive whose members are all decoded; with a
// leading 0xF0-0xFF byte, the rest is instead fed to one decoder directly as a compressed
// stream (the low bits pick the method), which reaches the decoders without valid headers.
//
// The test suite builds it with a 64-byte input chunk (LHA_INPUT_CHUNK=64, so that inputs of a few
// hundred bytes cross several chunk boundaries) and runs it for a minute (tests/lha/fuzz.sh).
// A longer run by hand (seed corpus in tests/lha/fuzz-corpus, kept in the repository):
//   CC=clang CXX=clang++ cmake -S . -B out/fuzz -DTOVRIN_FUZZ=ON && cmake --build out/fuzz --target lha_fuzz
//   mkdir -p /tmp/lha-corpus && cp tests/lha/fuzz-corpus/* /tmp/lha-corpus/
//   nice out/fuzz/lha/lha_fuzz -max_total_time=1200 -max_len=16384 -timeout=10 /tmp/lha-corpus
#include <cstddef>
#include <cstdint>

#include "lha/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 2 && data[0] >= 0xF0) {
    static const lha::Method methods[] = {lha::Method::Lh1, lha::Method::Lh4, lha::Method::Lh5, lha::Method::Lh6,
                                          lha::Method::Lh7, lha::Method::Lhx, lha::Method::Lzs, lha::Method::Lz5};
    lha::Method m = methods[data[0] & 7];
    // The output size comes from the next byte, scaled so that long outputs are tried too.
    uint64_t out = static_cast<uint64_t>(data[1]) << ((data[0] & 8) ? 12 : 4);
    lha::MemorySource src(data + 2, size - 2);
    lha::NullSink sink;
    uint16_t crc;
    lha::decode(m, src, 0, size - 2, out, sink, &crc);
    return 0;
  }
  lha::MemorySource src(data, size);
  lha::Archive archive(src);
  lha::Entry e;
  lha::NullSink sink;
  int n = 0;
  while (archive.next(e) && n++ < 64) archive.extract(e, sink);
  return 0;
}
