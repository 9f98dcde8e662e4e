// BMP pictures of the update media: loading into one memory block, palette, drawing.
#include "bitmap/bitmap.h"

#include <cstdint>
#include <cstring>

#include "bitmap/bmp_rules.h"
#include "framework/handle.h"

namespace {

const DWORD kFirstBlockSize = 1064;   // a 40-byte header and 256 colour entries
const DWORD kChunkSize = 32768;       // largest piece read from the file at once
const DWORD kV5HeaderSize = 124;      // BITMAPV5HEADER: colour masks, colour space, profile
// Colour space kinds of a V5 header (the four characters as the header stores them).
const DWORD kProfileEmbedded = 0x4D424544;   // "MBED": profile at bV5ProfileData
const DWORD kProfileLinked = 0x4C494E4B;     // "LINK": file name of a profile at bV5ProfileData
const DWORD kStandardRgb = 0x73524742;       // "sRGB"

// Reads exactly length bytes (one read; only headers and colour tables come this way).
bool ReadExactly(HANDLE file, void* buffer, DWORD length)
{
    DWORD got = 0;
    return ReadFile(file, buffer, length, &got, nullptr) && got == length;
}

bool SeekTo(HANDLE file, DWORD offset) { return SetFilePointer(file, LONG(offset), nullptr, FILE_BEGIN) == offset; }

}   // namespace

DWORD ReadFileInChunks(HANDLE file, void* buffer, DWORD length)
{
    BYTE* at = static_cast<BYTE*>(buffer);
    DWORD left = length;
    while (left > kChunkSize) {
        if (!ReadExactly(file, at, kChunkSize))
            return 0;
        at += kChunkSize;
        left -= kChunkSize;
    }
    if (left != 0 && !ReadExactly(file, at, left))
        return 0;
    return length;
}

bool LoadBitmapFile(const std::string& path, HGLOBAL& block, WORD& pixelOffset)
{
    if (block == nullptr)
        return false;
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;

    // Both headers, whole, checked against the file's size before anything is allocated.
    uint8_t head[kBmpHeadBytes];
    DWORD got = 0;
    if (!ReadFile(file.get(), head, sizeof head, &got, nullptr))
        return false;
    LARGE_INTEGER fileSize;
    if (!GetFileSizeEx(file.get(), &fileSize))
        return false;
    BmpFacts facts;
    if (CheckBmpHeader(head, got, uint64_t(fileSize.QuadPart), &facts) != BmpVerdict::Ok)
        return false;
    const DWORD headerSize = facts.headerSize;
    BYTE headerBytes[kV5HeaderSize];
    std::memcpy(headerBytes, head + kBmpFileHeaderSize, headerSize);
    BITMAPINFOHEADER info;
    std::memcpy(&info, headerBytes, sizeof info);

    // The header as the system gets it: the sizes filled in. A colour profile of a V5 header lies
    // outside the block (usually after the pixels in the file), so the block does not point to one.
    info.biClrUsed = facts.coloursUsed;
    info.biSizeImage = facts.imageSize;
    std::memcpy(headerBytes, &info, sizeof info);
    if (headerSize == kV5HeaderSize) {
        BITMAPV5HEADER v5;
        std::memcpy(&v5, headerBytes, sizeof v5);
        if (v5.bV5CSType == kProfileEmbedded || v5.bV5CSType == kProfileLinked) {
            v5.bV5CSType = kStandardRgb;
            v5.bV5ProfileData = 0;
            v5.bV5ProfileSize = 0;
            std::memcpy(headerBytes, &v5, sizeof v5);
        }
    }

    HGLOBAL resized = GlobalReAlloc(block, facts.blockSize, GMEM_MOVEABLE);
    if (resized == nullptr)
        return false;
    block = resized;
    BYTE* memory = static_cast<BYTE*>(GlobalLock(block));
    if (memory == nullptr)
        return false;

    std::memcpy(memory, headerBytes, headerSize);
    bool ok = SeekTo(file.get(), DWORD(kBmpFileHeaderSize + headerSize)) &&
        ReadExactly(file.get(), memory + headerSize, facts.tableBytes) && SeekTo(file.get(), DWORD(facts.bitsOffset)) &&
        ReadFileInChunks(file.get(), memory + facts.pixelOffset, facts.imageSize) == facts.imageSize;
    GlobalUnlock(block);
    if (!ok)
        return false;
    pixelOffset = WORD(facts.pixelOffset);
    return true;
}

HPALETTE MakeBitmapPalette(const BITMAPINFOHEADER* header)
{
    if (header->biClrUsed == 0)
        return static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    const DWORD count = header->biClrUsed;
    if (count > 256)
        return nullptr;   // no table of this size comes out of LoadBitmapFile

    UniqueLocal memory(LocalAlloc(LMEM_FIXED, sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY)));
    if (!memory)
        return nullptr;
    LOGPALETTE* logical = static_cast<LOGPALETTE*>(memory.get());   // a fixed block is its address
    logical->palVersion = 0x300;
    logical->palNumEntries = WORD(count);
    const BYTE* entry =
        reinterpret_cast<const BYTE*>(header) + BmpColourTableOffset(header->biSize, header->biCompression);
    for (DWORD i = 0; i < count; ++i, entry += 4) {
        logical->palPalEntry[i].peRed = entry[2];
        logical->palPalEntry[i].peGreen = entry[1];
        logical->palPalEntry[i].peBlue = entry[0];
        logical->palPalEntry[i].peFlags = 0;
    }
    return CreatePalette(logical);
}

bool LoadedBitmap::Load(const std::string& path)
{
    block_.reset(GlobalAlloc(GMEM_MOVEABLE, kFirstBlockSize));
    if (!block_)
        return false;
    HGLOBAL loaded = block_.release();
    const bool read = LoadBitmapFile(path, loaded, pixelOffset_);
    block_.reset(loaded);   // the block as the load left it (it may have moved)
    if (!read)
        block_.reset();
    return read;
}

bool LoadedBitmap::Draw(HDC dc, const RECT& rect, DWORD rop) const
{
    if (!block_)
        return false;
    BYTE* memory = static_cast<BYTE*>(GlobalLock(block_.get()));
    if (memory == nullptr)
        return false;
    const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(memory);

    HPALETTE palette = MakeBitmapPalette(header);
    const bool stock = palette == GetStockObject(DEFAULT_PALETTE);
    UniqueGdi<HPALETTE> ownPalette(stock ? nullptr : palette);   // the stock one is not ours
    HPALETTE previous = nullptr;
    if (palette != nullptr) {
        previous = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
    // A top-down picture has a negative height; the system draws it upright from the header.
    const int width = header->biWidth;
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    const int lines =
        StretchDIBits(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, width, height,
                      memory + pixelOffset_, reinterpret_cast<const BITMAPINFO*>(memory), DIB_RGB_COLORS, rop);
    // The palette goes back out of the context before it is deleted.
    if (previous != nullptr)
        SelectPalette(dc, previous, FALSE);
    GlobalUnlock(block_.get());
    return lines > 0;
}

bool DrawBitmapFile(HDC dc, const RECT& rect, const std::string& path, DWORD rop)
{
    LoadedBitmap picture;
    return picture.Load(path) && picture.Draw(dc, rect, rop);
}
