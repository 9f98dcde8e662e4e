// Byte sources and sinks the archive reader works on. The core never opens files itself:
// the caller supplies a Source (a file, a memory block) and a Sink for decoded data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lha {

class Source {
 public:
  virtual ~Source() = default;
  // Total size in bytes.
  virtual uint64_t size() const = 0;
  // Reads up to `size` bytes at `offset`. Returns the count read (less only at the end of the
  // data) or -1 on an I/O error.
  virtual long long read_at(uint64_t offset, void* buffer, size_t size) = 0;
};

class MemorySource : public Source {
 public:
  MemorySource(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  uint64_t size() const override { return size_; }
  long long read_at(uint64_t offset, void* buffer, size_t size) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

class Sink {
 public:
  virtual ~Sink() = default;
  // Takes the next piece of decoded data; false stops decoding with Error::Write.
  virtual bool write(const uint8_t* data, size_t size) = 0;
};

class NullSink : public Sink {
 public:
  bool write(const uint8_t*, size_t) override { return true; }
};

class VectorSink : public Sink {
 public:
  bool write(const uint8_t* data, size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  std::vector<uint8_t> bytes;
};

}  // namespace lha
