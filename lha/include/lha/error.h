#pragma once

namespace lha {

enum class Error {
  None = 0,
  Io,                 // the source could not be read
  NotArchive,         // the first header is not an LHA header
  Truncated,          // a header or the compressed data ends before its stated size
  HeaderChecksum,     // level 0/1 header checksum does not match
  HeaderCrc,          // level 2/3 header CRC does not match
  BadHeader,          // inconsistent header fields (sizes, extended header chain, name)
  UnsupportedMethod,  // compression method this library does not decode
  BadData,            // the compressed stream is malformed (code tables, distances)
  DataCrc,            // decoded data does not match the stored CRC
  Write,              // the sink refused data
};

// Short English description, for tools and logs.
const char* error_text(Error e);

}  // namespace lha
