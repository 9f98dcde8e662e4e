// BMP pictures of the update media: loading into one memory block, palette, drawing.
#include "bitmap/bitmap.h"

#include <cstdint>
#include <cstring>

namespace {

const DWORD FirstBlockSize = 1064;        // a 40-byte header and 256 colour entries
const DWORD ChunkSize = 32768;            // largest piece read from the file at once
const DWORD FileHeaderSize = 14;
const DWORD InfoHeaderSize = 40;          // BITMAPINFOHEADER
const DWORD V4HeaderSize = 108;           // BITMAPV4HEADER: colour masks and colour space inside
const DWORD V5HeaderSize = 124;           // BITMAPV5HEADER: as V4, plus intent and colour profile
const DWORD MaskBytes = 12;               // red, green and blue masks after a 40-byte header
const LONG MaxSide = 32768;               // widest and tallest picture drawn, in pixels
const uint64_t MaxImageBytes = 128u << 20; // most pixel data, stored or unpacked, for one picture
// Colour space kinds of a V5 header (the four characters as the header stores them).
const DWORD ProfileEmbedded = 0x4D424544;  // "MBED": profile at bV5ProfileData
const DWORD ProfileLinked = 0x4C494E4B;    // "LINK": file name of a profile at bV5ProfileData
const DWORD StandardRgb = 0x73524742;      // "sRGB"

DWORD ReadLong(const BYTE* p)
{
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

// Reads exactly length bytes (one read; only headers and colour tables come this way).
bool ReadExactly(HANDLE file, void* buffer, DWORD length)
{
    DWORD got = 0;
    return ReadFile(file, buffer, length, &got, nullptr) && got == length;
}

// Offset of the colour table from the start of the information header: after the header, and for
// a 40-byte header with bit-field compression after the three masks that follow it. (Longer
// headers carry their masks inside.)
DWORD ColourTableOffset(const BITMAPINFOHEADER& h)
{
    return h.biSize + (h.biSize == InfoHeaderSize && h.biCompression == BI_BITFIELDS ? MaskBytes : 0);
}

class OpenFileForReading {
public:
    explicit OpenFileForReading(const std::string& path)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~OpenFileForReading()
    {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    OpenFileForReading(const OpenFileForReading&) = delete;
    OpenFileForReading& operator=(const OpenFileForReading&) = delete;
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Handle() const { return handle_; }

private:
    HANDLE handle_;
};

// What the headers say of a picture, checked: everything the block and the system will rely on.
struct PictureLayout {
    DWORD colours = 0;        // colour table entries
    DWORD tableOffset = 0;    // colour table in the block, after any masks (in the file: 14 more)
    DWORD tableBytes = 0;     // masks and colour table, as read from the file
    DWORD imageSize = 0;      // bytes of pixel data
    DWORD pixelOffset = 0;    // pixel data in the block
};

// Checks the information header h (biSize bytes) and fills layout. False for anything the system
// should not be handed: unknown header sizes (the 12-byte core header among them), unknown formats,
// sizes out of bounds, compressed data without its size, stored sizes too small for the picture.
bool CheckHeader(const BITMAPINFOHEADER& h, PictureLayout& layout)
{
    if (h.biSize != InfoHeaderSize && h.biSize != V4HeaderSize && h.biSize != V5HeaderSize)
        return false;
    if (h.biWidth <= 0 || h.biWidth > MaxSide) return false;
    if (h.biHeight == 0 || h.biHeight > MaxSide || h.biHeight < -MaxSide) return false;

    const WORD bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    switch (h.biCompression) {
    case BI_RGB: break;
    case BI_RLE8: if (bits != 8 || h.biHeight < 0) return false; break;
    case BI_RLE4: if (bits != 4 || h.biHeight < 0) return false; break;
    case BI_BITFIELDS: if (bits != 16 && bits != 32) return false; break;
    default: return false;
    }
    const bool compressed = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;

    // Colour table: as many entries as the header says, at most what the pixels can address
    // (a table before 16-, 24- and 32-bit pixels only suggests colours: at most 256).
    const DWORD maxColours = bits < 16 ? DWORD(1) << bits : 256;
    if (h.biClrUsed > maxColours) return false;
    layout.colours = h.biClrUsed != 0 ? h.biClrUsed : (bits < 16 ? DWORD(1) << bits : 0);

    // Rows are padded to 32 bits; a top-down picture (negative height) has as many rows.
    const uint64_t rowBytes = (uint64_t(h.biWidth) * bits + 31) / 32 * 4;
    const uint64_t rows = h.biHeight < 0 ? uint64_t(-int64_t(h.biHeight)) : uint64_t(h.biHeight);
    const uint64_t unpacked = rowBytes * rows;
    if (unpacked > MaxImageBytes || h.biSizeImage > MaxImageBytes) return false;
    if (compressed) {
        if (h.biSizeImage == 0) return false;        // the system must know where the data ends
        layout.imageSize = h.biSizeImage;
    } else if (h.biSizeImage == 0) {
        layout.imageSize = DWORD(unpacked);
    } else {
        if (h.biSizeImage < unpacked) return false;  // the system would draw from past the data
        layout.imageSize = h.biSizeImage;
    }

    layout.tableOffset = ColourTableOffset(h);
    layout.tableBytes = layout.tableOffset - h.biSize + layout.colours * 4;
    layout.pixelOffset = layout.tableOffset + layout.colours * 4;   // at most 124 + 1024
    return true;
}

}  // namespace

DWORD ReadFileInChunks(HANDLE file, void* buffer, DWORD length)
{
    BYTE* at = static_cast<BYTE*>(buffer);
    DWORD left = length;
    while (left > ChunkSize) {
        if (!ReadExactly(file, at, ChunkSize)) return 0;
        at += ChunkSize;
        left -= ChunkSize;
    }
    if (left != 0 && !ReadExactly(file, at, left)) return 0;
    return length;
}

int LoadBitmapFile(const std::string& path, HGLOBAL& block, WORD& pixelOffset)
{
    if (block == nullptr) return 0;
    OpenFileForReading file(path);
    if (!file.IsOpen()) return 0;

    BYTE fileHeader[FileHeaderSize];
    if (!ReadExactly(file.Handle(), fileHeader, FileHeaderSize)) return 0;
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return 0;
    const DWORD pixelsInFile = ReadLong(fileHeader + 10);

    // The information header, whole: 40 bytes, or the 108 or 124 of the longer kinds.
    BYTE headerBytes[V5HeaderSize] = {};
    if (!ReadExactly(file.Handle(), headerBytes, InfoHeaderSize)) return 0;
    const DWORD headerSize = ReadLong(headerBytes);
    if (headerSize > InfoHeaderSize && headerSize <= V5HeaderSize &&
        !ReadExactly(file.Handle(), headerBytes + InfoHeaderSize, headerSize - InfoHeaderSize))
        return 0;
    BITMAPINFOHEADER info;
    std::memcpy(&info, headerBytes, sizeof info);
    PictureLayout layout;
    if (!CheckHeader(info, layout)) return 0;

    // Everything must be in the file before anything is allocated for it.
    LARGE_INTEGER fileSize;
    if (!GetFileSizeEx(file.Handle(), &fileSize)) return 0;
    const uint64_t tableEnd = uint64_t(FileHeaderSize) + headerSize + layout.tableBytes;
    const uint64_t dataStart = pixelsInFile != 0 ? pixelsInFile : tableEnd;
    if (tableEnd > uint64_t(fileSize.QuadPart) ||
        dataStart + layout.imageSize > uint64_t(fileSize.QuadPart))
        return 0;

    // The header as the system gets it: the sizes filled in. A colour profile of a V5 header lies
    // outside the block (usually after the pixels in the file), so the block does not point to one.
    info.biClrUsed = layout.colours;
    info.biSizeImage = layout.imageSize;
    std::memcpy(headerBytes, &info, sizeof info);
    if (headerSize == V5HeaderSize) {
        BITMAPV5HEADER v5;
        std::memcpy(&v5, headerBytes, sizeof v5);
        if (v5.bV5CSType == ProfileEmbedded || v5.bV5CSType == ProfileLinked) {
            v5.bV5CSType = StandardRgb;
            v5.bV5ProfileData = 0;
            v5.bV5ProfileSize = 0;
            std::memcpy(headerBytes, &v5, sizeof v5);
        }
    }

    HGLOBAL resized = GlobalReAlloc(block, layout.pixelOffset + layout.imageSize, GMEM_MOVEABLE);
    if (resized == nullptr) return 0;
    block = resized;
    BYTE* memory = static_cast<BYTE*>(GlobalLock(block));
    if (memory == nullptr) return 0;

    std::memcpy(memory, headerBytes, headerSize);
    bool ok = ReadExactly(file.Handle(), memory + headerSize, layout.tableBytes);
    if (ok && pixelsInFile != 0)
        ok = SetFilePointer(file.Handle(), LONG(pixelsInFile), nullptr, FILE_BEGIN) == pixelsInFile;
    if (ok)
        ok = ReadFileInChunks(file.Handle(), memory + layout.pixelOffset, layout.imageSize) ==
             layout.imageSize;
    GlobalUnlock(block);
    if (!ok) return 0;
    pixelOffset = WORD(layout.pixelOffset);
    return 1;
}

HPALETTE MakeBitmapPalette(const BITMAPINFOHEADER* header)
{
    if (header->biClrUsed == 0) return static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    const DWORD count = header->biClrUsed;
    if (count > 256) return nullptr;   // no table of this size comes out of LoadBitmapFile

    LOGPALETTE* logical = static_cast<LOGPALETTE*>(
        LocalAlloc(LMEM_FIXED, sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY)));
    if (logical == nullptr) return nullptr;
    logical->palVersion = 0x300;
    logical->palNumEntries = WORD(count);
    const BYTE* entry = reinterpret_cast<const BYTE*>(header) + ColourTableOffset(*header);
    for (DWORD i = 0; i < count; ++i, entry += 4) {
        logical->palPalEntry[i].peRed = entry[2];
        logical->palPalEntry[i].peGreen = entry[1];
        logical->palPalEntry[i].peBlue = entry[0];
        logical->palPalEntry[i].peFlags = 0;
    }
    HPALETTE palette = CreatePalette(logical);
    LocalFree(logical);
    return palette;
}

int DrawBitmapFile(HDC dc, const RECT& rect, const std::string& path, DWORD rop)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, FirstBlockSize);
    if (block == nullptr) return 0;
    WORD pixelOffset = 0;
    if (LoadBitmapFile(path, block, pixelOffset) != 1) {
        GlobalFree(block);
        return 0;
    }
    BYTE* memory = static_cast<BYTE*>(GlobalLock(block));
    if (memory == nullptr) {
        GlobalFree(block);
        return 0;
    }
    const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(memory);

    HPALETTE palette = MakeBitmapPalette(header);
    HPALETTE previous = nullptr;
    if (palette != nullptr) {
        previous = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
    // A top-down picture has a negative height; the system draws it upright from the header.
    const int width = header->biWidth;
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    const int lines = StretchDIBits(dc, rect.left, rect.top, rect.right - rect.left,
                                    rect.bottom - rect.top, 0, 0, width, height,
                                    memory + pixelOffset, reinterpret_cast<const BITMAPINFO*>(memory),
                                    DIB_RGB_COLORS, rop);
    if (palette != nullptr) {
        if (previous != nullptr) SelectPalette(dc, previous, FALSE);
        if (palette != GetStockObject(DEFAULT_PALETTE)) DeleteObject(palette);
    }
    GlobalUnlock(block);
    GlobalFree(block);
    return lines > 0 ? 1 : 0;
}
