// decode(): picks the method's codec and runs it through the one window-draining loop; and
// Archive::extract, kept here so that a program that only reads headers links no codec.
#include "decoder.h"
#include "lha/archive.h"

namespace lha {
namespace detail {
namespace {

std::unique_ptr<Codec> make_codec(Method m) {
  for (auto make : {make_static_huffman, make_lh1, make_lz_ring})
    if (std::unique_ptr<Codec> c = make(m)) return c;
  return nullptr;
}

// Decodes a buffer's worth at a time, hands it to the sink, and goes on until the member's
// size is reached or the data runs out.
Error run_codec(Codec& codec, BitReader& br, Window& w) {
  for (;;) {
    if (Error e = codec.decode(br, w, w.stop()); e != Error::None) return e;
    if (br.overrun()) return Error::Truncated;
    if (w.complete()) break;
    if (!w.drain()) return Error::Write;
  }
  return w.drain() ? Error::None : Error::Write;
}

}  // namespace
}  // namespace detail

Error decode(Method method, Source& src, uint64_t offset, uint64_t compressed_size, uint64_t original_size, Sink& sink,
             uint16_t* crc) {
  *crc = 0;
  if (method == Method::Directory) return Error::None;
  if (method == Method::Stored) return detail::copy_stored(src, offset, compressed_size, original_size, sink, crc);
  std::unique_ptr<detail::Codec> codec = detail::make_codec(method);
  if (!codec) return Error::UnsupportedMethod;
  detail::BitReader br(src, offset, compressed_size);
  detail::Window w(codec->history(), original_size, sink);
  codec->prime(w);
  Error err = detail::run_codec(*codec, br, w);
  if (err == Error::None) *crc = w.crc();
  // A source that failed to read explains data that looked short or broken.
  if ((err == Error::None || err == Error::BadData) && br.io_error() != Error::None) err = Error::Io;
  return err;
}

Error Archive::extract(const Entry& entry, Sink& sink) {
  if (entry.method == Method::Directory) return Error::None;
  if (entry.method == Method::Unknown) return Error::UnsupportedMethod;
  if (entry.data_offset + entry.compressed_size > src_.size()) return Error::Truncated;
  uint16_t crc = 0;
  Error err = decode(entry.method, src_, entry.data_offset, entry.compressed_size, entry.original_size, sink, &crc);
  if (err != Error::None) return err;
  if (crc != entry.crc) return Error::DataCrc;
  return Error::None;
}

}  // namespace lha
