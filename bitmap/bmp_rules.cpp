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

namespace {

// The fields of the two headers that the checks look at.
struct Header {
    uint32_t pixelsInFile = 0;   // the file header's offset of the pixel data (0: after the table)
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bits = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    uint32_t clrUsed = 0;
};

// Each bit count as a bit of a set: 1 << bits.
constexpr uint64_t Bits(unsigned bits) { return uint64_t(1) << bits; }
constexpr uint64_t kAnyBitCount = Bits(1) | Bits(4) | Bits(8) | Bits(16) | Bits(24) | Bits(32);

// The compressions drawn, the bit counts each fits, and whether it needs the rows bottom-up.
struct CompressionRule {
    uint32_t compression;
    uint64_t bitCounts;
    bool bottomUpOnly;
};
constexpr CompressionRule kCompressions[] = {
    {kBmpRgb, kAnyBitCount, false},
    {kBmpRle8, Bits(8), true},
    {kBmpRle4, Bits(4), true},
    {kBmpBitFields, Bits(16) | Bits(32), false},
};

// The file header and the whole information header are there, of a kind the program knows.
BmpVerdict ReadHeader(const uint8_t* bytes, size_t available, Header& header)
{
    if (available < kBmpFileHeaderSize)
        return BmpVerdict::TooShort;
    if (bytes[0] != 'B' || bytes[1] != 'M')
        return BmpVerdict::NotBmp;
    header.pixelsInFile = Long(bytes + 10);
    // The information header: its size first, then the whole of it.
    const uint8_t* h = bytes + kBmpFileHeaderSize;
    if (available < kBmpFileHeaderSize + kInfoHeaderSize)
        return BmpVerdict::TooShort;
    header.size = Long(h);
    if (header.size != kInfoHeaderSize && header.size != kV4HeaderSize && header.size != kV5HeaderSize)
        return BmpVerdict::UnsupportedHeader;
    if (available < kBmpFileHeaderSize + header.size)
        return BmpVerdict::TooShort;
    header.width = int32_t(Long(h + 4));
    header.height = int32_t(Long(h + 8));
    header.bits = Word(h + 14);
    header.compression = Long(h + 16);
    header.sizeImage = Long(h + 20);
    header.clrUsed = Long(h + 32);
    return BmpVerdict::Ok;
}

// The picture's sides, its bit count and its compression.
BmpVerdict CheckPixels(const Header& h)
{
    if (h.width <= 0 || h.height == 0)
        return BmpVerdict::BadSize;
    if (h.width > kMaxSide || h.height > kMaxSide || h.height < -kMaxSide)
        return BmpVerdict::TooLarge;
    if (h.bits > 32 || !(kAnyBitCount & Bits(h.bits)))
        return BmpVerdict::BadBitCount;
    for (const CompressionRule& rule : kCompressions)
        if (rule.compression == h.compression)
            return (rule.bitCounts & Bits(h.bits)) && !(rule.bottomUpOnly && h.height < 0)
                ? BmpVerdict::Ok
                : BmpVerdict::UnsupportedCompression;
    return BmpVerdict::UnsupportedCompression;
}

// The colour table, the size of the pixel data, and where both lie in the file: everything must be
// in it. Fills facts.
BmpVerdict CheckLayout(const Header& h, uint64_t fileSize, BmpFacts& facts)
{
    const bool compressed = h.compression == kBmpRle8 || h.compression == kBmpRle4;
    const int32_t rows = h.height < 0 ? -h.height : h.height;
    // Colour table: as many entries as the header says, at most what the pixels can address
    // (a table before 16-, 24- and 32-bit pixels only suggests colours: at most 256).
    const uint32_t maxColours = h.bits < 16 ? uint32_t(1) << h.bits : 256;
    if (h.clrUsed > maxColours)
        return BmpVerdict::ColourTableOutOfRange;
    const uint32_t colours = h.clrUsed != 0 ? h.clrUsed : (h.bits < 16 ? uint32_t(1) << h.bits : 0);

    // Rows are padded to 32 bits.
    const uint64_t rowBytes = (uint64_t(h.width) * h.bits + 31) / 32 * 4;
    const uint64_t unpacked = rowBytes * uint64_t(rows);
    if (unpacked > kMaxImageBytes || h.sizeImage > kMaxImageBytes)
        return BmpVerdict::TooLarge;
    uint32_t imageSize = h.sizeImage;
    if (compressed) {
        if (h.sizeImage == 0)
            return BmpVerdict::BadSize;   // where the data ends must be known
    } else if (h.sizeImage == 0) {
        imageSize = uint32_t(unpacked);
    } else if (h.sizeImage < unpacked) {
        return BmpVerdict::BadSize;   // drawing would read past the data
    }

    // Masks and colour table follow the header in the file; the pixels are where the file header
    // says, or right after the table when it says 0.
    const uint32_t paletteOffset = BmpColourTableOffset(h.size, h.compression);
    const uint32_t tableBytes = paletteOffset - h.size + colours * 4;
    const uint64_t tableEnd = uint64_t(kBmpFileHeaderSize) + h.size + tableBytes;
    if (tableEnd > fileSize)
        return BmpVerdict::ColourTableOutOfRange;
    const uint64_t bitsOffset = h.pixelsInFile != 0 ? h.pixelsInFile : tableEnd;
    if (bitsOffset + imageSize > fileSize)
        return BmpVerdict::DataBeyondFile;

    facts.width = h.width;
    facts.height = rows;
    facts.topDown = h.height < 0;
    facts.bitCount = h.bits;
    facts.compression = h.compression;
    facts.headerSize = h.size;
    facts.coloursUsed = colours;
    facts.paletteOffset = paletteOffset;
    facts.paletteCount = colours;
    facts.tableBytes = tableBytes;
    facts.bitsOffset = bitsOffset;
    facts.imageSize = imageSize;
    facts.pixelOffset = paletteOffset + colours * 4;   // at most 124 + 1024
    facts.blockSize = facts.pixelOffset + imageSize;
    return BmpVerdict::Ok;
}

}   // namespace

BmpVerdict CheckBmpHeader(const uint8_t* bytes, size_t available, uint64_t fileSize, BmpFacts* facts)
{
    Header header;
    BmpFacts found;
    BmpVerdict verdict = ReadHeader(bytes, available, header);
    if (verdict == BmpVerdict::Ok)
        verdict = CheckPixels(header);
    if (verdict == BmpVerdict::Ok)
        verdict = CheckLayout(header, fileSize, found);
    if (verdict == BmpVerdict::Ok && facts != nullptr)
        *facts = found;
    return verdict;
}
