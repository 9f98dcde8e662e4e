// What a BMP file must be for the program to draw it: the checks of its headers, made before
// anything is allocated for the picture. Standard C++ only, so that tools outside the program (a
// checker for the authors of update media, on Linux or Windows) apply the very same rules.
#pragma once
#include <cstddef>
#include <cstdint>

// Why a file is refused, or Ok.
enum class BmpVerdict {
    Ok,
    TooShort,                 // the file header or the information header is not all there
    NotBmp,                   // the file does not start with "BM"
    UnsupportedHeader,        // an information header of another size than 40, 108 or 124 bytes
                              // (the 12-byte core header among them)
    BadSize,                  // width or height 0 or negative width; compressed data without its
                              // size; a stored image size smaller than the rows need
    BadBitCount,              // bits per pixel other than 1, 4, 8, 16, 24, 32
    UnsupportedCompression,   // unknown compression, or one that does not fit the bits per pixel or
                              // a top-down picture
    ColourTableOutOfRange,    // more colours than the pixels can address, or a table not in the file
    DataBeyondFile,           // the pixel data reaches past the end of the file
    TooLarge,                 // a side beyond 32768 pixels, or pixel data beyond 128 MiB
};

// What the headers of an accepted file say, as the drawing code needs it. Offsets "in the block"
// count from the start of the information header, as the picture lies in memory: the header, the
// colour masks that follow a 40-byte header with bit-field compression, the colour table, the pixel
// data. In the file the information header starts 14 bytes in.
struct BmpFacts {
    // The picture's size in pixels (the height as a number of rows, whatever its sign in the file):
    // what it is stretched from, and what a tool compares with the frame it is drawn into.
    int32_t width = 0;
    int32_t height = 0;
    bool topDown = false;   // stored top row first (negative height in the file)
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t headerSize = 0;      // 40, 108 or 124
    uint32_t coloursUsed = 0;     // colour table entries (the header's count, or the one implied)
    uint32_t paletteOffset = 0;   // the colour table in the block, after any masks
    uint32_t paletteCount = 0;    // = coloursUsed
    uint32_t tableBytes = 0;      // masks and colour table, read from file offset 14 + headerSize
    uint64_t bitsOffset = 0;      // the pixel data in the file
    uint32_t imageSize = 0;       // bytes of pixel data (the header's, or computed from the rows)
    uint32_t pixelOffset = 0;     // the pixel data in the block
    uint32_t blockSize = 0;       // the whole block: pixelOffset + imageSize
};

// The compression codes the program knows.
constexpr uint32_t kBmpRgb = 0;
constexpr uint32_t kBmpRle8 = 1;
constexpr uint32_t kBmpRle4 = 2;
constexpr uint32_t kBmpBitFields = 3;

constexpr size_t kBmpFileHeaderSize = 14;
constexpr size_t kBmpLongestHeader = 124;
// Bytes from the start of the file that hold both headers whole, whatever their kind: what to give
// CheckBmpHeader (fewer when the file is shorter).
constexpr size_t kBmpHeadBytes = kBmpFileHeaderSize + kBmpLongestHeader;

// Where the colour table starts, counted from the start of the information header: after the
// header, and for a 40-byte header with bit-field compression after the three masks that follow it
// (longer headers carry their masks inside).
uint32_t BmpColourTableOffset(uint32_t headerSize, uint32_t compression);

// Checks the file whose first `available` bytes are at `bytes` (all of the file header and the
// information header should be among them: kBmpHeadBytes, or the whole file when it is shorter)
// and whose length is fileSize. On Ok fills *facts (when not null); on a refusal *facts is left
// as it was.
BmpVerdict CheckBmpHeader(const uint8_t* bytes, size_t available, uint64_t fileSize, BmpFacts* facts);
