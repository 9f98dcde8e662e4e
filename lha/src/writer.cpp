// ArchiveWriter: members with header level 2. A member's data is written first (compressed, or
// stored when that is not smaller), then its header in front of it, once sizes and CRC are
// known; the header's size does not depend on them.
#include <cstring>
#include <vector>

#include "lha/crc16.h"
#include "lha/writer.h"

namespace lha {

bool VectorOutput::write_at(uint64_t offset, const uint8_t* data, size_t size) {
  if (offset + size > bytes.size()) bytes.resize(static_cast<size_t>(offset + size));
  if (size) std::memcpy(bytes.data() + offset, data, size);
  return true;
}

namespace {

// Offsets of the level 2 header (see archive.cpp for all levels).
constexpr size_t kMethodAt = 2, kCompressedAt = 7, kOriginalAt = 11, kTimeAt = 15, kCrcAt = 21;
constexpr size_t kFirstExtendedAt = 24;  // size of the first extended header; they follow
constexpr uint8_t kOsId = 'M';           // MS-DOS: attributes and Shift-JIS names
constexpr uint64_t kMaxHeader = 0xFFFF;
// From this size on the sizes also go into a 64-bit extended header.
constexpr uint64_t kLargeSize = 0xF0000000u;

void put16(std::vector<uint8_t>& h, size_t at, uint32_t v) {
  h[at] = static_cast<uint8_t>(v);
  h[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& h, size_t at, uint32_t v) {
  put16(h, at, v & 0xFFFF);
  put16(h, at + 2, v >> 16);
}
void put64(std::vector<uint8_t>& h, size_t at, uint64_t v) {
  put32(h, at, static_cast<uint32_t>(v));
  put32(h, at + 4, static_cast<uint32_t>(v >> 32));
}

// A level 2 header laid out once its extended headers are known; the fields that depend on
// the data are filled in by finish().
class Level2Header {
 public:
  Level2Header() : h_(kFirstExtendedAt + 2, 0) {}

  // Appends an extended header of `type` with `size` bytes of data; returns where they start.
  size_t extend(uint8_t type, const void* data, size_t size) {
    const size_t at = h_.size();
    put16(h_, at - 2, static_cast<uint32_t>(1 + size + 2));  // the previous header's "next size"
    h_.push_back(type);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    h_.insert(h_.end(), p, p + size);
    h_.push_back(0);
    h_.push_back(0);
    return at + 1;
  }

  // Closes the list. A header whose size has a low byte of zero would start with a zero byte,
  // which readers take for the end of the archive: one byte of padding avoids that.
  void close() {
    if ((h_.size() & 0xFF) == 0) h_.push_back(0);
  }

  size_t size() const { return h_.size(); }

  const std::vector<uint8_t>& finish(const char* method_id, uint64_t compressed, uint64_t original, uint32_t unix_time,
                                     uint16_t crc, size_t crc_ext_at, size_t large_at) {
    put16(h_, 0, static_cast<uint32_t>(h_.size()));
    std::memcpy(&h_[kMethodAt], method_id, 5);
    put32(h_, kCompressedAt, static_cast<uint32_t>(compressed));
    put32(h_, kOriginalAt, static_cast<uint32_t>(original));
    put32(h_, kTimeAt, unix_time);
    h_[19] = 0x20;
    h_[20] = 2;  // level
    put16(h_, kCrcAt, crc);
    h_[23] = kOsId;
    if (large_at) {
      put64(h_, large_at, compressed);
      put64(h_, large_at + 8, original);
    }
    put16(h_, crc_ext_at, 0);
    put16(h_, crc_ext_at, crc16(h_.data(), h_.size()));
    return h_;
  }

 private:
  std::vector<uint8_t> h_;
};

// The compressed data of a member, written where it goes; refuses to grow past `cap`.
class DataSink : public Sink {
 public:
  DataSink(Output& out, uint64_t at, uint64_t cap) : out_(out), at_(at), cap_(cap) {}
  bool write(const uint8_t* data, size_t size) override {
    if (size > cap_ - written_) {
      over_cap_ = true;
      return false;
    }
    if (!out_.write_at(at_ + written_, data, size)) return false;
    written_ += size;
    return true;
  }
  uint64_t written() const { return written_; }
  bool over_cap() const { return over_cap_; }

 private:
  Output& out_;
  uint64_t at_, cap_, written_ = 0;
  bool over_cap_ = false;
};

// Copies the source as it is (-lh0-) and takes its CRC.
Error copy_stored(Source& src, Output& out, uint64_t at, uint16_t* crc) {
  std::vector<uint8_t> buf(64 * 1024);
  const uint64_t size = src.size();
  uint16_t c = 0;
  for (uint64_t done = 0; done < size;) {
    const size_t want = size - done < buf.size() ? static_cast<size_t>(size - done) : buf.size();
    const long long got = src.read_at(done, buf.data(), want);
    if (got < 0 || static_cast<size_t>(got) != want) return Error::Io;
    c = crc16_update(c, buf.data(), want);
    if (!out.write_at(at + done, buf.data(), want)) return Error::Write;
    done += want;
  }
  *crc = c;
  return Error::None;
}

// FILETIME (100 ns since 1601, UTC) of a time since 1970.
uint64_t windows_time(int64_t sec, uint32_t nsec) {
  constexpr int64_t kFrom1601 = 11644473600;  // seconds from 1601 to 1970
  if (sec < -kFrom1601) return 0;
  return static_cast<uint64_t>(sec + kFrom1601) * 10000000u + nsec / 100;
}

// The components of a member's path: separators as the reader takes them, empty and "."
// components dropped. Anything the reader would refuse, or store under another name (a drive
// prefix), is refused.
NameProblem split_path(const std::string& path, std::vector<std::string>& parts) {
  parts.clear();
  const std::string p = normalise_separators(path);
  for (size_t start = 0; start <= p.size();) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    const std::string part = p.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (NameProblem problem = check_component(part); problem != NameProblem::None) return problem;
    parts.push_back(part);
  }
  return parts.empty() ? NameProblem::Empty : NameProblem::None;
}

}  // namespace

Error ArchiveWriter::add(const MemberInfo& info, Source* data) {
  name_problem_ = NameProblem::None;
  std::vector<std::string> parts;
  if (NameProblem p = split_path(info.path, parts); p != NameProblem::None) {
    name_problem_ = p;
    return Error::BadHeader;
  }
  const bool folder = data == nullptr;
  // The folder part with the format's separator after each folder; a folder member has only
  // that part.
  std::string dir, name;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i + 1 == parts.size() && !folder) {
      name = parts[i];
    } else {
      dir += parts[i];
      dir += '\xFF';
    }
  }
  const uint64_t original = folder ? 0 : data->size();
  const bool large = original >= kLargeSize;

  Level2Header h;
  const size_t crc_ext_at = h.extend(0x00, "\0\0", 2);
  h.extend(0x01, name.data(), name.size());
  if (!dir.empty()) h.extend(0x02, dir.data(), dir.size());
  const uint16_t attributes = folder ? static_cast<uint16_t>(info.dos_attributes | 0x10) : info.dos_attributes;
  const uint8_t attr[2] = {static_cast<uint8_t>(attributes), static_cast<uint8_t>(attributes >> 8)};
  h.extend(0x40, attr, 2);
  // Creation, last write and last access, all the time of the last change.
  const uint64_t ft = windows_time(info.mtime, info.mtime_nsec);
  uint8_t times[24];
  for (int k = 0; k < 24; ++k) times[k] = static_cast<uint8_t>(ft >> (8 * (k % 8)));
  h.extend(0x41, times, sizeof times);
  const size_t large_at = large ? h.extend(0x42, std::string(16, '\0').data(), 16) : 0;
  h.close();
  if (h.size() > kMaxHeader) return Error::BadHeader;

  const uint64_t header_at = end_, data_at = end_ + h.size();
  const char* method_id = "-lhd-";
  uint64_t compressed = 0;
  uint16_t crc = 0;
  if (!folder) {
    method_id = "-lh0-";
    bool stored = true;
    const char* id = method_ == Method::Lh5 ? "-lh5-" : method_ == Method::Lh6 ? "-lh6-" : "-lh7-";
    if (original > 0 && method_ != Method::Stored) {
      DataSink sink(out_, data_at, store_when_larger_ ? original - 1 : UINT64_MAX);
      const Error e = encode(method_, *data, sink, &crc, threads_);
      if (e == Error::None) {
        method_id = id;
        compressed = sink.written();
        stored = false;
      } else if (!sink.over_cap()) {
        return e;
      }
    }
    if (stored) {
      if (Error e = copy_stored(*data, out_, data_at, &crc); e != Error::None) return e;
      compressed = original;
    }
  }
  const int64_t t = info.mtime < 0 ? 0 : info.mtime > 0xFFFFFFFF ? 0xFFFFFFFF : info.mtime;
  const std::vector<uint8_t>& bytes =
      h.finish(method_id, compressed, original, static_cast<uint32_t>(t), crc, crc_ext_at, large_at);
  if (!out_.write_at(header_at, bytes.data(), bytes.size())) return Error::Write;
  end_ = data_at + compressed;
  return Error::None;
}

Error ArchiveWriter::add_file(const MemberInfo& info, Source& data) { return add(info, &data); }

Error ArchiveWriter::add_folder(const MemberInfo& info) { return add(info, nullptr); }

Error ArchiveWriter::finish() {
  const uint8_t end_mark = 0;
  if (!out_.write_at(end_, &end_mark, 1)) return Error::Write;
  ++end_;
  return Error::None;
}

}  // namespace lha
