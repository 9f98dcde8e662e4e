// The shared shape of every compressed method: a codec turns bits into bytes of a window, and
// run_codec() (decode.cpp) is the one loop that drains the window to the sink. A method family
// is a codec plus a few parameters; each family lives in its own file:
//   lh_static.cpp  -lh4- to -lh7-, -lhx-  (static Huffman codes sent per block)
//   lh1.cpp        -lh1-                  (adaptive Huffman)
//   lz_ring.cpp    -lzs-, -lz5-           (plain LZSS in a prefilled ring)
//   stored.cpp     -lh0-, -lz4-           (no window at all)
#pragma once
#include <cstdint>
#include <memory>

#include "bitreader.h"
#include "lha/entry.h"
#include "lha/error.h"
#include "lha/io.h"
#include "window.h"

namespace lha {
namespace detail {

class Codec {
 public:
  virtual ~Codec() = default;
  // Bytes of history the method reaches back.
  virtual size_t history() const = 0;
  // Sets the window's initial history (by default all spaces).
  virtual void prime(Window&) {}
  // Decodes into the window from w.pos_ until w.pos_ >= stop. The last match may run past
  // `stop` into the window's slack; run_codec() never hands those bytes out early.
  virtual Error decode(BitReader& br, Window& w, size_t stop) = 0;
};

// Each family's maker: a codec for `m`, or nullptr when `m` is not of the family.
std::unique_ptr<Codec> make_static_huffman(Method m);
std::unique_ptr<Codec> make_lh1(Method m);
std::unique_ptr<Codec> make_lz_ring(Method m);

Error copy_stored(Source& src, uint64_t offset, uint64_t compressed, uint64_t original, Sink& sink, uint16_t* crc);

}  // namespace detail
}  // namespace lha
