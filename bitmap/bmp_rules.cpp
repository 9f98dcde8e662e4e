// The checks a BMP file's headers must pass before the program allocates anything for the picture.
#include "bitmap/bmp_rules.h"

namespace {

constexpr uint32_t kInfoHeaderSize = 40;                   // the plain information header
constexpr uint32_t kV4HeaderSize = 108;                    // colour masks and colour space inside
constexpr uint32_t kV5HeaderSize = 124;                    // as V4, plus intent and colour profile
constexpr uint32_t kMaskBytes = 12;                        // red, green and blue masks after a 40-byte header
constexpr int32_t kMaxSide = 32768;                        // widest and tallest picture drawn, in pixels
constexpr uint64_t kMaxImageBytes = uint64_t(128) << 20;   // most pixel data, stored or unpacked

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Long(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}   // namespace

uint32_t BmpColourTableOffset(uint32_t headerSize, uint32_t compression)
{
    return headerSize + (headerSize == kInfoHeaderSize && compression == kBmpBitFields ? kMaskBytes : 0);
}

BmpVerdict CheckBmpHeader(const uint8_t* bytes, size_t available, uint64_t fileSize, BmpFacts* facts)
{
    if (available < kBmpFileHeaderSize)
        return BmpVerdict::TooShort;
    if (bytes[0] != 'B' || bytes[1] != 'M')
        return BmpVerdict::NotBmp;
    const uint32_t pixelsInFile = Long(bytes + 10);

    // The information header: its size first, then the whole of it.
    const uint8_t* h = bytes + kBmpFileHeaderSize;
    if (available < kBmpFileHeaderSize + kInfoHeaderSize)
        return BmpVerdict::TooShort;
    const uint32_t headerSize = Long(h);
    if (headerSize != kInfoHeaderSize && headerSize != kV4HeaderSize && headerSize != kV5HeaderSize)
        return BmpVerdict::UnsupportedHeader;
    if (available < kBmpFileHeaderSize + headerSize)
        return BmpVerdict::TooShort;

    const int32_t width = int32_t(Long(h + 4));
    const int32_t height = int32_t(Long(h + 8));
    const uint16_t bits = Word(h + 14);
    const uint32_t compression = Long(h + 16);
    const uint32_t sizeImage = Long(h + 20);
    const uint32_t clrUsed = Long(h + 32);

    if (width <= 0 || height == 0)
        return BmpVerdict::BadSize;
    if (width > kMaxSide || height > kMaxSide || height < -kMaxSide)
        return BmpVerdict::TooLarge;
    const bool topDown = height < 0;
    const int32_t rows = topDown ? -height : height;

    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return BmpVerdict::BadBitCount;
    switch (compression) {
    case kBmpRgb:
        break;
    case kBmpRle8:
        if (bits != 8 || topDown)
            return BmpVerdict::UnsupportedCompression;
        break;
    case kBmpRle4:
        if (bits != 4 || topDown)
            return BmpVerdict::UnsupportedCompression;
        break;
    case kBmpBitFields:
        if (bits != 16 && bits != 32)
            return BmpVerdict::UnsupportedCompression;
        break;
    default:
        return BmpVerdict::UnsupportedCompression;
    }
    const bool compressed = compression == kBmpRle8 || compression == kBmpRle4;

    // Colour table: as many entries as the header says, at most what the pixels can address
    // (a table before 16-, 24- and 32-bit pixels only suggests colours: at most 256).
    const uint32_t maxColours = bits < 16 ? uint32_t(1) << bits : 256;
    if (clrUsed > maxColours)
        return BmpVerdict::ColourTableOutOfRange;
    const uint32_t colours = clrUsed != 0 ? clrUsed : (bits < 16 ? uint32_t(1) << bits : 0);

    // Rows are padded to 32 bits.
    const uint64_t rowBytes = (uint64_t(width) * bits + 31) / 32 * 4;
    const uint64_t unpacked = rowBytes * uint64_t(rows);
    if (unpacked > kMaxImageBytes || sizeImage > kMaxImageBytes)
        return BmpVerdict::TooLarge;
    uint32_t imageSize = sizeImage;
    if (compressed) {
        if (sizeImage == 0)
            return BmpVerdict::BadSize;   // where the data ends must be known
    } else if (sizeImage == 0) {
        imageSize = uint32_t(unpacked);
    } else if (sizeImage < unpacked) {
        return BmpVerdict::BadSize;   // drawing would read past the data
    }

    // Masks and colour table follow the header in the file; the pixels are where the file header
    // says, or right after the table when it says 0. Everything must be in the file.
    const uint32_t paletteOffset = BmpColourTableOffset(headerSize, compression);
    const uint32_t tableBytes = paletteOffset - headerSize + colours * 4;
    const uint64_t tableEnd = uint64_t(kBmpFileHeaderSize) + headerSize + tableBytes;
    if (tableEnd > fileSize)
        return BmpVerdict::ColourTableOutOfRange;
    const uint64_t bitsOffset = pixelsInFile != 0 ? pixelsInFile : tableEnd;
    if (bitsOffset + imageSize > fileSize)
        return BmpVerdict::DataBeyondFile;

    if (facts != nullptr) {
        facts->width = width;
        facts->height = rows;
        facts->topDown = topDown;
        facts->bitCount = bits;
        facts->compression = compression;
        facts->headerSize = headerSize;
        facts->coloursUsed = colours;
        facts->paletteOffset = paletteOffset;
        facts->paletteCount = colours;
        facts->tableBytes = tableBytes;
        facts->bitsOffset = bitsOffset;
        facts->imageSize = imageSize;
        facts->pixelOffset = paletteOffset + colours * 4;   // at most 124 + 1024
        facts->blockSize = facts->pixelOffset + imageSize;
    }
    return BmpVerdict::Ok;
}
