// Writing LHA archives: the compressor for -lh5-, -lh6- and -lh7-, and an archive of members
// with header level 2 (name, folder, time stamp and attributes in extended headers).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lha/entry.h"
#include "lha/error.h"
#include "lha/io.h"
#include "lha/names.h"

namespace lha {

// Compresses every byte of `src` with `method` (Method::Lh5, Lh6 or Lh7) into `sink` and stores
// the CRC-16 of the input in `*crc`. Pieces of the input are parsed side by side on up to
// `threads` threads (0: one per core); the same input always gives the same bytes, however
// many. Memory use depends on the method's window and the number of threads, never on the
// input's size. Error::Io when the source fails or ends early, Error::Write when the sink
// refuses data (the output is then cut), Error::UnsupportedMethod for any other method.
Error encode(Method method, Source& src, Sink& sink, uint16_t* crc, unsigned threads = 0);

// Where an archive is written: bytes at given offsets. The writer writes a member's data first
// and its header afterwards in front of it, and may write a member's data twice (stored
// instead of compressed) over the same place; otherwise it writes every byte once, in order.
class Output {
 public:
  virtual ~Output() = default;
  // False stops the writer with Error::Write.
  virtual bool write_at(uint64_t offset, const uint8_t* data, size_t size) = 0;
};

class VectorOutput : public Output {
 public:
  bool write_at(uint64_t offset, const uint8_t* data, size_t size) override;
  std::vector<uint8_t> bytes;
};

struct MemberInfo {
  // Shift-JIS bytes; folders separated by '/' (or by '\' outside a double-byte character).
  std::string path;
  // Time of the last change: seconds since 1970 (UTC) and the nanoseconds within that second.
  int64_t mtime = 0;
  uint32_t mtime_nsec = 0;
  // MS-DOS attributes: 0x20 (archive) for a file, 0x10 is added for a folder.
  uint16_t dos_attributes = 0x20;
};

class ArchiveWriter {
 public:
  // Files are compressed with `method` (Lh5, Lh6, Lh7) or stored (Method::Stored).
  ArchiveWriter(Output& out, Method method) : out_(out), method_(method) {}

  // By default a member that compression would not make smaller is stored (-lh0-). With
  // `false` it keeps the compressed form whatever its size (for tests of the compressor).
  void set_store_when_larger(bool store) { store_when_larger_ = store; }
  // Threads for the compressor (0, the default: one per core).
  void set_threads(unsigned threads) { threads_ = threads; }

  // Appends a file member with the contents of `data` (read from its start to its size).
  // Error::BadHeader for a name that cannot be stored or extracted (name_problem() says why,
  // or NameProblem::None for a name too long for the header), Error::Io when the source
  // fails, Error::Write when the output does. After an error the archive is what it was
  // before (size() stays; bytes past it may have been written and are not part of it).
  Error add_file(const MemberInfo& info, Source& data);
  // Appends a folder member (method -lhd-).
  Error add_folder(const MemberInfo& info);
  // Writes the end mark. An archive needs at least one member to be read as one.
  Error finish();

  NameProblem name_problem() const { return name_problem_; }
  // Bytes written so far: the archive's size once finished.
  uint64_t size() const { return end_; }

 private:
  Error add(const MemberInfo& info, Source* data);
  Output& out_;
  Method method_;
  bool store_when_larger_ = true;
  unsigned threads_ = 0;
  uint64_t end_ = 0;
  NameProblem name_problem_ = NameProblem::None;
};

}  // namespace lha
