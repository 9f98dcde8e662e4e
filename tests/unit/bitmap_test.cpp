// Pictures: small BMP files built byte by byte, loaded into the block the system gets and drawn
// into a 32-bit memory surface whose pixels are read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bmp_rules.h"
#include "framework/handle.h"
#include "test_support.h"

namespace {

// Stores the low 16 bits of v low byte first, as BMP fields are little-endian: U16(0x7C00) gives
// the bytes 00 7C.
std::string U16(unsigned v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
// Builds a 32-bit field from two little-endian halves, low half first, so U32(0x12345678) gives
// the bytes 78 56 34 12.
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
std::string Zeros(size_t n) { return std::string(n, '\0'); }
// Each value becomes one char, so only 0..255 come out as given; used for pixel rows and
// run-length codes written by hand.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}
// Colours are written 0xRRGGBB; files store blue, green, red.
std::string Entry(uint32_t rgb) { return {char(rgb), char(rgb >> 8), char(rgb >> 16), '\0'}; }
// Drops the zero fourth byte of a table entry, leaving the 3-byte blue, green, red order of a
// 24-bit pixel: C0 = 0xC83720 becomes 20 37 C8.
std::string Pixel24(uint32_t rgb) { return Entry(rgb).substr(0, 3); }

// The four colours of the 2x2 test picture: top left, top right, bottom left, bottom right.
const uint32_t C0 = 0xC83720, C1 = 0x1E90FF, C2 = 0x2E8B57, C3 = 0xFFD700;
// Pure colours for the 16-bit cases: a 5- or 6-bit field at its full value must scale to exactly
// 0xFF, and white checks that all three fields are read.
const uint32_t Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, White = 0xFFFFFF;

// A colour table of n entries: the four picture colours, then others.
std::string Table(unsigned n)
{
    // The first four entries are the ones the 2x2 pixel data indexes, so drawing shows C0..C3 in
    // their quadrants.
    const uint32_t first[] = {C0, C1, C2, C3};
    std::string t;
    for (unsigned i = 0; i < n; ++i)
        t += Entry(i < 4 ? first[i] : 0x010203 * i);
    return t;
}

// The rest of a V4 header after its first 40 bytes: masks, colour space sRGB, endpoints, gammas.
std::string V4Rest(uint32_t r = 0, uint32_t g = 0, uint32_t b = 0)
{
    // Four masks (alpha 0), the 4-byte colour-space tag, then 36 endpoint bytes and 12 gamma
    // bytes: 16 + 4 + 48 = 68, making a 108-byte header.
    return U32(r) + U32(g) + U32(b) + U32(0) + "BGRs" + Zeros(36 + 12);
}
// The rest of a V5 header: as V4, then intent, profile offset and size, reserved.
std::string V5Rest(const std::string& colourSpace = "BGRs", uint32_t profileData = 0, uint32_t profileSize = 0)
{
    // 16 mask bytes, the tag, 48 endpoint and gamma bytes, then intent 4, profile offset, profile
    // size and a reserved zero: 84 bytes, for a 124-byte header.
    return Zeros(16) + colourSpace + Zeros(48) + U32(4) + U32(profileData) + U32(profileSize) + U32(0);
}

// A BMP file, laid out field by field.
struct Bmp {
    // The default is a 2x2, 8-bit, uncompressed picture; each case changes only the fields it is
    // about.
    int32_t width = 2, height = 2;
    uint16_t bits = 8;
    uint32_t compression = BI_RGB, sizeImage = 0, clrUsed = 0;
    std::string longer;   // header bytes after the first 40 (V4: 68, V5: 84)
    std::string masks;    // red, green, blue masks right after a 40-byte header
    std::string table;    // colour table
    std::string gap;      // bytes between the colour table and the pixels
    std::string pixels;
    int64_t pixelOffset = -1;   // the file header's field; -1: where the pixels really are
    uint32_t sizeField = 0;     // the header's size field; 0: its real size

    // A 40-byte information header (planes 1, both resolutions 2835 pixels per metre, important
    // colours 0) followed by the longer part. Image size and colour count are parameters, so a
    // test can build the header the block should carry, with the values the loader filled in.
    std::string Header(uint32_t image, uint32_t colours) const
    {
        return U32(sizeField ? sizeField : 40 + uint32_t(longer.size())) + U32(width) + U32(height) + U16(1) +
            U16(bits) + U32(compression) + U32(image) + U32(2835) + U32(2835) + U32(colours) + U32(0) + longer;
    }
    std::string File() const
    {
        std::string info = Header(sizeImage, clrUsed);
        // File offset of the pixels: 14-byte file header plus everything before them. For 40
        // header bytes, 16 table bytes and a 6-byte gap it is 14 + 40 + 16 + 6 = 76.
        uint32_t at = uint32_t(14 + info.size() + masks.size() + table.size() + gap.size());
        std::string body = info + masks + table + gap + pixels;
        // The file-size field counts the 14-byte file header and the body; the offset field is the
        // real one unless pixelOffset sets another.
        return "BM" + U32(uint32_t(14 + body.size())) + U32(0) + U32(pixelOffset < 0 ? at : uint32_t(pixelOffset)) +
            body;
    }
};

// What a good file must give: the block's numbers, and the picture's colours once drawn.
struct Good {
    const char* name;
    Bmp bmp;
    WORD offset;                   // pixel data in the block
    uint32_t clrUsed, sizeImage;   // as the header in the block carries them
    uint32_t tl, tr, bl, br;
};

std::vector<Good> GoodFiles()
{
    std::vector<Good> g;
    auto add = [&](const char* name, Bmp b, WORD offset, uint32_t clrUsed, uint32_t sizeImage, uint32_t tl, uint32_t tr,
                   uint32_t bl, uint32_t br) {
        g.push_back({name, b, offset, clrUsed, sizeImage, tl, tr, bl, br});
    };
    // Rows are stored bottom row first, each padded to 4 bytes. Colour indices: top 0 1, bottom 2 3.
    const std::string rows8 = Bytes({2, 3, 0, 0, 0, 1, 0, 0});
    // One Bmp is reset with Bmp{} before each case, so no field carries over from the case before.
    Bmp b;

    b = Bmp{};
    // Offset 48 = 40-byte header + 2 entries of 4 bytes; each 1-pixel-wide row of bits is padded
    // to 4 bytes, so 8 bytes in all.
    b.bits = 1, b.clrUsed = 2, b.table = Table(2), b.sizeImage = 8;
    // The high bit is the left pixel: 0x80 in the bottom row gives indices 1 0, and 0x40 in the
    // top row gives 0 1.
    b.pixels = Bytes({0x80, 0, 0, 0, 0x40, 0, 0, 0});   // top 0 1, bottom 1 0
    add("1 bit", b, 48, 2, 8, C0, C1, C1, C0);

    b = Bmp{};
    b.bits = 4, b.table = Table(16), b.sizeImage = 8;
    // High nibble first: 0x23 is the bottom row, indices 2 then 3. A colour count of 0 at 4 bits
    // means 16 entries, so the offset is 40 + 64 = 104.
    b.pixels = Bytes({0x23, 0, 0, 0, 0x01, 0, 0, 0});
    add("4 bit, colours used 0: 16 entries", b, 104, 16, 8, C0, C1, C2, C3);

    b = Bmp{};
    // Offset 1064 = 40 + 256 * 4; a file-header pixel offset of 0 is read as "straight after the
    // table".
    b.table = Table(256), b.pixels = rows8, b.pixelOffset = 0;
    add("8 bit, colours used 0, image size 0, pixel offset 0", b, 1064, 256, 8, C0, C1, C2, C3);

    b = Bmp{};
    // The 6-byte gap is left out of the block, so the pixels sit at 40 + 16 = 56 there.
    b.clrUsed = 4, b.table = Table(4), b.gap = "GAP!xx", b.pixels = rows8, b.sizeImage = 8;
    add("8 bit, 4 colours, pixels after a gap", b, 56, 4, 8, C0, C1, C2, C3);

    b = Bmp{};
    b.bits = 24;
    // Each row of 2 pixels is 6 bytes padded to 8, bottom row first; the block's image size
    // becomes 2 * 8 = 16.
    b.pixels = Pixel24(C2) + Pixel24(C3) + Zeros(2) + Pixel24(C0) + Pixel24(C1) + Zeros(2);
    add("24 bit, image size 0: rows padded", b, 40, 0, 16, C0, C1, C2, C3);

    b = Bmp{};
    b.bits = 32, b.sizeImage = 16, b.pixels = Entry(C2) + Entry(C3) + Entry(C0) + Entry(C1);
    add("32 bit", b, 40, 0, 16, C0, C1, C2, C3);

    b = Bmp{};
    // Without masks, 16 bits means 5-5-5 with red in bits 10-14: 0x7C00 is red, 0x03E0 green,
    // 0x001F blue, 0x7FFF white. The bottom row comes first, so 0x001F and 0x7FFF end up bottom
    // left and right.
    b.bits = 16, b.pixels = U16(0x001F) + U16(0x7FFF) + U16(0x7C00) + U16(0x03E0);
    add("16 bit, 5-5-5", b, 40, 0, 8, Red, Green, Blue, White);

    b = Bmp{};
    b.bits = 16, b.compression = BI_BITFIELDS, b.masks = U32(0xF800) + U32(0x07E0) + U32(0x001F);
    b.pixels = U16(0x001F) + U16(0xFFFF) + U16(0xF800) + U16(0x07E0);
    // The three 4-byte masks follow the 40-byte header and come into the block before the pixels:
    // offset 40 + 12 = 52.
    add("16 bit, 5-6-5 masks after the header", b, 52, 0, 8, Red, Green, Blue, White);

    b = Bmp{};
    b.bits = 16, b.compression = BI_BITFIELDS, b.longer = V4Rest(0xF800, 0x07E0, 0x001F);
    b.pixels = U16(0x001F) + U16(0xFFFF) + U16(0xF800) + U16(0x07E0);
    // Here the masks are inside the 108-byte V4 header, so nothing separate comes between header
    // and pixels.
    add("16 bit, 5-6-5 masks inside a V4 header", b, 108, 0, 8, Red, Green, Blue, White);

    b = Bmp{};
    b.longer = V5Rest(), b.clrUsed = 4, b.table = Table(4), b.pixels = rows8;
    // Offset 140 = 124-byte V5 header + 4 table entries of 4 bytes.
    add("V5 header, colour table after it", b, 140, 4, 8, C0, C1, C2, C3);

    // As common writers store pictures with transparency: the alpha bits play no part in drawing.
    b = Bmp{};
    b.bits = 32, b.compression = BI_BITFIELDS;
    // Red, green, blue and alpha masks, then the V5 rest without its first 16 bytes, which are its
    // own zero masks.
    b.longer = U32(0xFF0000) + U32(0xFF00) + U32(0xFF) + U32(0xFF000000) + V5Rest().substr(16);
    // Each pixel carries alpha 0x99; the expected colours have no alpha, so drawing must not blend
    // it.
    b.pixels = U32(0x99000000 | C2) + U32(0x99000000 | C3) + U32(0x99000000 | C0) + U32(0x99000000 | C1);
    add("32 bit, bit fields and alpha inside a V5 header", b, 124, 0, 16, C0, C1, C2, C3);

    b = Bmp{};
    // A negative height stores rows top row first, so here the C0 C1 row comes first in the data.
    b.bits = 24, b.height = -2;
    b.pixels = Pixel24(C0) + Pixel24(C1) + Zeros(2) + Pixel24(C2) + Pixel24(C3) + Zeros(2);
    add("24 bit, top-down", b, 40, 0, 16, C0, C1, C2, C3);

    b = Bmp{};
    b.compression = BI_RLE8, b.clrUsed = 4, b.table = Table(4), b.sizeImage = 12;
    // Run-length pairs are (count, index): one pixel of index 2, one of index 3 for the bottom
    // row, then the top row 0 1. The 12 bytes match the stored image size.
    b.pixels = Bytes({1, 2, 1, 3, 0, 0, /* end of line */ 1, 0, 1, 1, 0, 1 /* end of picture */});
    add("8 bit, run-length encoded with its size", b, 56, 4, 12, C0, C1, C2, C3);

    return g;
}

// A colour none of the cases uses, so any pixel a drawing touches, or fails to touch, is seen.
const uint32_t Blank = 0xABCDEF;   // the surface before anything is drawn

// A 32-bit top-down memory surface to draw into, its pixels readable.
class Surface {
public:
    Surface(int width, int height) : width_(width), height_(height)
    {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height makes the surface top-down, so pixels_[y * width + x] is row y counted
        // from the top.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels_ = static_cast<uint32_t*>(bits);
        // Selecting the bitmap makes drawing into dc_ land in pixels_; the old object is kept so
        // the destructor can put it back before the bitmap is deleted.
        old_ = SelectObject(dc_, bitmap_);
        for (int i = 0; i < width * height; ++i)
            pixels_[i] = Blank;
    }
    ~Surface()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    uint32_t At(int x, int y) const
    {
        // GDI may batch drawing calls; flushing makes sure the memory holds what was drawn before
        // it is read.
        GdiFlush();
        return pixels_[y * width_ + x] & 0xFFFFFF;
    }

    // "" when every pixel of r shows its quadrant's colour and every pixel outside r is blank,
    // else the first pixel that is not so.
    std::string Check(const RECT& r, uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br) const
    {
        // Quadrant edges by integer halving: for the rectangle 2,1 to 6,5 the split is at x = 4
        // and y = 3.
        const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                uint32_t want = !inside ? Blank : y < midY ? (x < midX ? tl : tr) : (x < midX ? bl : br);
                if (At(x, y) != want) {
                    char text[80];
                    snprintf(text, sizeof text, "(%d,%d) is %06X, not %06X", x, y, unsigned(At(x, y)), unsigned(want));
                    return text;
                }
            }
        return "";
    }
    // An empty rectangle leaves no pixel inside, so every pixel must still be Blank; the four
    // colours are never used.
    std::string CheckBlank() const { return Check(RECT{0, 0, 0, 0}, 0, 0, 0, 0); }

private:
    int width_, height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    uint32_t* pixels_ = nullptr;
};

// Writes the palette in the same 4-byte blue, green, red, zero form as a colour table, so it can
// be compared with the file's table byte for byte; a failed read gives an empty string.
std::string PaletteColours(HPALETTE palette)
{
    PALETTEENTRY entries[256];
    UINT n = GetPaletteEntries(palette, 0, 256, entries);
    std::string s;
    for (UINT i = 0; i < n; ++i)
        s += Entry(uint32_t(entries[i].peRed) << 16 | entries[i].peGreen << 8 | entries[i].peBlue);
    return s;
}

class BitmapTest : public ::testing::Test {
protected:
    TempFolder folder;
    // A name with double-byte characters, inside a folder whose path has a trail byte of 0x5C, so
    // the loader must handle such paths in its file calls.
    std::string path = folder / "絵表.bmp";
    // The refused-files test expects this handle, and its 1064 bytes, to be unchanged afterwards.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 1064);
    ~BitmapTest() override
    {
        // LoadBitmapFile takes the handle by reference, so what is freed here is whatever handle
        // the block holds at the end.
        if (block)
            GlobalFree(block);
    }
};

TEST_F(BitmapTest, GoodFilesReachTheSystemAsTheyAreAndDrawExactly)
{
    for (const Good& c : GoodFiles()) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.bmp.File());

        // 0xFFFF is not any case's offset, so a loader that leaves the offset unset fails the
        // check.
        WORD offset = 0xFFFF;
        ASSERT_EQ(1, LoadBitmapFile(path, block, offset));
        EXPECT_EQ(c.offset, offset);
        // The block: header with the sizes filled in, masks, colour table, pixels, nothing between.
        const std::string want = c.bmp.Header(c.sizeImage, c.clrUsed) + c.bmp.masks + c.bmp.table + c.bmp.pixels;
        // The block may be larger than the data, as it starts at 1064 bytes; only the first
        // want.size() bytes are compared.
        ASSERT_GE(GlobalSize(block), want.size());
        const BYTE* memory = static_cast<const BYTE*>(GlobalLock(block));
        ASSERT_NE(nullptr, memory);
        EXPECT_EQ(want, std::string(reinterpret_cast<const char*>(memory), want.size()));

        // The palette comes from the colour table; no table, the stock palette.
        HPALETTE palette = MakeBitmapPalette(reinterpret_cast<const BITMAPINFOHEADER*>(memory));
        ASSERT_NE(nullptr, palette);
        // Without a colour table the stock palette comes back; stock objects are not deleted, so
        // only a created palette is.
        if (c.clrUsed == 0) {
            EXPECT_EQ(GetStockObject(DEFAULT_PALETTE), palette);
        } else {
            EXPECT_EQ(c.bmp.table, PaletteColours(palette));
            DeleteObject(palette);
        }
        // The block is unlocked before drawing, which reads the file again on its own.
        GlobalUnlock(block);

        // Drawn stretched over the whole rectangle, upright, colours exact; the surface's palette
        // is back as it was.
        Surface surface(8, 6);
        // Kept so the check after drawing can show the palette selected during drawing was put
        // back.
        HGDIOBJ before = GetCurrentObject(surface.dc(), OBJ_PAL);
        RECT all = {0, 0, 8, 6};
        // An 8x6 surface for a 2x2 picture: each pixel becomes a 4x3 block, and the quadrant check
        // proves it was not flipped.
        EXPECT_EQ(1, DrawBitmapFile(surface.dc(), all, path, SRCCOPY));
        EXPECT_EQ("", surface.Check(all, c.tl, c.tr, c.bl, c.br));
        EXPECT_EQ(before, GetCurrentObject(surface.dc(), OBJ_PAL));
    }
}

TEST_F(BitmapTest, RefusedFilesLeaveTheBlockAndTheSurfaceAlone)
{
    struct Case {
        const char* name;
        std::string file;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, const Bmp& b) { cases.push_back({name, b.File()}); };
    const std::string rows8 = Bytes({2, 3, 0, 0, 0, 1, 0, 0});
    Bmp good;
    // A valid 2x2, 8-bit file with 4 colours; each refused case changes one thing in it.
    good.clrUsed = 4, good.table = Table(4), good.pixels = rows8;
    Bmp b;

    cases.push_back({"empty file", ""});
    b = good;
    std::string file = b.File();
    cases.push_back({"file header short", file.substr(0, 10)});
    // 14 + 30 bytes stops ten bytes into the 40-byte information header.
    cases.push_back({"information header short", file.substr(0, 14 + 30)});
    cases.push_back({"no BM", "BA" + file.substr(2)});
    cases.push_back({"pixel data one byte short", file.substr(0, file.size() - 1)});
    // A 2x2, 24-bit picture needs 2 rows of 8 bytes; only 8 are given.
    b = good, b.bits = 24, b.clrUsed = 0, b.table = "", b.pixels = Zeros(8);
    add("24 bit, image size 0, last row missing", b);
    b = good, b.pixelOffset = 1000;
    add("pixel offset past the end", b);
    b = good, b.clrUsed = 0;
    // A colour count of 0 at 8 bits implies 256 entries, 1024 bytes, but the file holds only 16.
    add("colour table of 256 not in the file", b);
    // A core header: 12 bytes, 3-byte colour entries.
    cases.push_back({"core header",
                     "BM" + U32(14 + 12 + 12 + 8) + U32(0) + U32(14 + 12 + 12) + U32(12) + U16(2) + U16(2) + U16(1) +
                         U16(8) + Zeros(12) + rows8});
    // The size field and the bytes agree on a 64-byte header, a size that is refused.
    b = good, b.sizeField = 64, b.longer = Zeros(24);
    add("header of 64 bytes", b);
    b = good, b.longer = V5Rest();
    // Cut at 14 + 100 bytes, before the end of the 124-byte header.
    cases.push_back({"V5 header cut short", b.File().substr(0, 14 + 100)});

    b = good, b.compression = BI_RLE8, b.pixels = Bytes({1, 2, 1, 3, 0, 0, 1, 0, 1, 1, 0, 1});
    add("run-length data without its size", b);
    // The stored run-length size claims 13 bytes when only 12 follow.
    b.sizeImage = 13;
    add("run-length size past the end", b);
    b = good, b.bits = 24, b.clrUsed = 0, b.table = "", b.sizeImage = 8, b.pixels = Zeros(8);
    add("image size smaller than the rows", b);

    b = good, b.width = 0;
    add("width 0", b);
    b = good, b.height = 0;
    add("height 0", b);
    b = good, b.width = -2;
    add("negative width", b);
    b = good, b.width = 40000;
    add("width 40000", b);
    b = good, b.height = -40000;
    add("height -40000", b);
    // The most negative height cannot be negated into a positive row count.
    b = good, b.height = int32_t(0x80000000);
    add("height of the most negative value", b);
    b = good, b.bits = 32, b.clrUsed = 0, b.table = "", b.width = 32768, b.height = 32768;
    // 32768 * 32768 * 4 = 2^32, which is 0 in 32 bits, so a size computed in 32 bits would look
    // empty.
    add("32768 x 32768 x 4 bytes: 4 GiB, 0 in 32 bits", b);
    b = good, b.bits = 32, b.clrUsed = 0, b.table = "", b.width = 32768, b.height = 32768;
    b.sizeImage = 16;
    // A small stored image size must not hide the size the width and height call for.
    add("32768 x 32768 with a small image size", b);
    b = good, b.width = 32768, b.height = 32768, b.compression = BI_RLE8, b.sizeImage = 12;
    b.pixels = Bytes({1, 2, 1, 3, 0, 0, 1, 0, 1, 1, 0, 1});
    // Twelve bytes that would unpack to 32768 * 32768 one-byte pixels, 1 GiB.
    add("run-length picture that unpacks to 1 GiB", b);

    b = good, b.clrUsed = 257;
    add("257 colours at 8 bits", b);
    b = good, b.bits = 1, b.clrUsed = 3;
    add("3 colours at 1 bit", b);
    // 0x10004 has low 16 bits of 4, the count a 16-bit field would see.
    b = good, b.clrUsed = 0x10004;
    add("colour count whose low 16 bits look fine", b);
    b = good, b.bits = 24, b.clrUsed = 300;
    add("300 colours at 24 bits", b);

    b = good, b.bits = 2;
    add("2 bits per pixel", b);
    b = good, b.bits = 0, b.compression = 4 /* JPEG */, b.sizeImage = 8;
    add("JPEG inside", b);
    b = good, b.bits = 4, b.compression = BI_RLE8, b.sizeImage = 8;
    add("8-bit run-length data at 4 bits", b);
    b = good, b.bits = 24, b.clrUsed = 0, b.table = "", b.compression = BI_BITFIELDS;
    b.masks = U32(0xFF0000) + U32(0xFF00) + U32(0xFF), b.pixels = Zeros(16);
    add("bit fields at 24 bits", b);
    b = good, b.height = -2, b.compression = BI_RLE8, b.sizeImage = 8;
    add("run-length data top-down", b);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.file);
        HGLOBAL before = block;
        WORD offset = 0;
        // The offset starts at 0; it is not checked after a refusal.
        EXPECT_EQ(0, LoadBitmapFile(path, block, offset));
        // The handle must be the same one, not a new block in its place.
        EXPECT_EQ(before, block);
        EXPECT_EQ(1064u, GlobalSize(block));   // nothing allocated for what was refused
        Surface surface(4, 4);
        EXPECT_EQ(0, DrawBitmapFile(surface.dc(), RECT{0, 0, 4, 4}, path, SRCCOPY));
        EXPECT_EQ("", surface.CheckBlank());
    }

    // A missing file is not drawn either.
    Surface surface(4, 4);
    WORD offset = 0;
    EXPECT_EQ(0, LoadBitmapFile(folder / "nothere.bmp", block, offset));
    EXPECT_EQ(0, DrawBitmapFile(surface.dc(), RECT{0, 0, 4, 4}, folder / "nothere.bmp", SRCCOPY));
    EXPECT_EQ("", surface.CheckBlank());

    // A good picture the system could not draw is not reported as drawn.
    WriteBytes(path, good.File());
    // A null DC: the file passes every check, but drawing fails and must report 0.
    EXPECT_EQ(0, DrawBitmapFile(nullptr, RECT{0, 0, 4, 4}, path, SRCCOPY));
}

// ---- the header rules on their own, as a tool outside the program applies them ----

// The verdict on a file of which only the first kBmpHeadBytes are at hand, as the loader reads it.
BmpVerdict Verdict(const std::string& file, uint64_t fileSize, BmpFacts* facts)
{
    // The loader looks only at the first kBmpHeadBytes, while the file's whole length is passed
    // apart, so the rules cannot read past what they were given.
    const size_t available = std::min(file.size(), kBmpHeadBytes);
    return CheckBmpHeader(reinterpret_cast<const uint8_t*>(file.data()), available, fileSize, facts);
}

// Puts all the facts on one line, so each case compares one string and a mismatch shows every
// field.
std::string Describe(const BmpFacts& f)
{
    char text[200];
    snprintf(text, sizeof text,
             "%dx%d%s %u bit, compression %u, header %u, colours %u/%u at %u, table %u, "
             "bits at %llu, image %u, pixels at %u, block %u",
             int(f.width), int(f.height), f.topDown ? " top-down" : "", unsigned(f.bitCount), unsigned(f.compression),
             unsigned(f.headerSize), unsigned(f.coloursUsed), unsigned(f.paletteCount), unsigned(f.paletteOffset),
             unsigned(f.tableBytes), (unsigned long long)f.bitsOffset, unsigned(f.imageSize), unsigned(f.pixelOffset),
             unsigned(f.blockSize));
    return text;
}

TEST(BmpRules, AcceptedHeadersGiveWhatTheDrawingNeeds)
{
    struct Case {
        const char* name;
        Bmp bmp;
        uint64_t fileSize;   // 0: the file's own length
        const char* facts;
    };
    const std::string rows8 = Bytes({2, 3, 0, 0, 0, 1, 0, 0});
    std::vector<Case> cases;
    Bmp b;

    b = Bmp{};
    b.clrUsed = 4, b.table = Table(4), b.gap = "GAP!xx", b.pixels = rows8, b.sizeImage = 8;
    // Bits at 76 = 14 + 40 + 16 + 6 in the file; in the block, pixels at 56 = 40 + 16; block 64 =
    // 56 + 8.
    cases.push_back({"8 bit, 4 colours, pixels after a gap", b, 0,
                     "2x2 8 bit, compression 0, header 40, colours 4/4 at 40, table 16, "
                     "bits at 76, image 8, pixels at 56, block 64"});
    b = Bmp{};
    b.table = Table(256), b.pixels = rows8, b.pixelOffset = 0;
    // Colour count 0 at 8 bits implies 256 entries: table 1024, pixels at 1064 in the block, bits
    // at 14 + 40 + 1024 = 1078 in the file.
    cases.push_back({"colours used 0, image size 0, pixel offset 0: all implied", b, 0,
                     "2x2 8 bit, compression 0, header 40, colours 256/256 at 40, table 1024, "
                     "bits at 1078, image 8, pixels at 1064, block 1072"});
    b = Bmp{};
    b.bits = 16, b.compression = BI_BITFIELDS, b.masks = U32(0xF800) + U32(0x07E0) + U32(0x001F);
    b.pixels = Zeros(8);
    // The 12 mask bytes count as the table, so the colours start at 52, after them.
    cases.push_back({"masks after a 40-byte header", b, 0,
                     "2x2 16 bit, compression 3, header 40, colours 0/0 at 52, table 12, "
                     "bits at 66, image 8, pixels at 52, block 60"});
    b = Bmp{};
    b.longer = V5Rest(), b.clrUsed = 4, b.table = Table(4), b.pixels = rows8;
    cases.push_back({"V5 header", b, 0,
                     "2x2 8 bit, compression 0, header 124, colours 4/4 at 124, table 16, "
                     "bits at 154, image 8, pixels at 140, block 148"});
    b = Bmp{};
    b.bits = 24, b.width = 3, b.height = -2, b.pixels = Zeros(24);
    // A 3-pixel row is 9 bytes padded to 12, so two rows make 24; block 40 + 24 = 64.
    cases.push_back({"top-down, rows padded to 4 bytes", b, 0,
                     "3x2 top-down 24 bit, compression 0, header 40, colours 0/0 at 40, table 0, "
                     "bits at 54, image 24, pixels at 40, block 64"});
    // Judged from its headers and its length alone: a photo far larger than any frame.
    b = Bmp{};
    b.bits = 24, b.width = 4000, b.height = 3000;
    // The string holds no pixels; the length passed is 54 + 4000 * 3 * 3000, and only headers and
    // that length are checked.
    cases.push_back({"4000 x 3000 photo", b, 54 + 36000000,
                     "4000x3000 24 bit, compression 0, header 40, colours 0/0 at 40, table 0, "
                     "bits at 54, image 36000000, pixels at 40, block 36000040"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.bmp.File();
        BmpFacts facts;
        // A case's fileSize of 0 means the length of the string itself.
        ASSERT_EQ(BmpVerdict::Ok, Verdict(file, c.fileSize ? c.fileSize : file.size(), &facts));
        EXPECT_EQ(c.facts, Describe(facts));
    }
}

TEST(BmpRules, EachRefusalNamesItsReason)
{
    struct Case {
        const char* name;
        std::string file;
        BmpVerdict verdict;
    };
    const std::string rows8 = Bytes({2, 3, 0, 0, 0, 1, 0, 0});
    Bmp good;
    good.clrUsed = 4, good.table = Table(4), good.pixels = rows8;
    const std::string goodFile = good.File();
    std::vector<Case> cases;
    auto add = [&](const char* name, const Bmp& b, BmpVerdict v) { cases.push_back({name, b.File(), v}); };
    Bmp b;

    cases.push_back({"empty", "", BmpVerdict::TooShort});
    // 13 bytes is one short of the 14-byte file header.
    cases.push_back({"file header short", goodFile.substr(0, 13), BmpVerdict::TooShort});
    cases.push_back({"not BM", "BA" + goodFile.substr(2), BmpVerdict::NotBmp});
    cases.push_back({"information header short", goodFile.substr(0, 14 + 39), BmpVerdict::TooShort});
    b = good, b.longer = V5Rest();
    cases.push_back({"V5 header cut short", b.File().substr(0, 14 + 123), BmpVerdict::TooShort});
    b = good, b.sizeField = 12;
    add("core header size", b, BmpVerdict::UnsupportedHeader);
    b = good, b.sizeField = 64, b.longer = Zeros(24);
    add("header of 64 bytes", b, BmpVerdict::UnsupportedHeader);

    b = good, b.width = 0;
    add("width 0", b, BmpVerdict::BadSize);
    b = good, b.width = -2;
    add("negative width", b, BmpVerdict::BadSize);
    b = good, b.height = 0;
    add("height 0", b, BmpVerdict::BadSize);
    b = good, b.compression = BI_RLE8, b.pixels = Bytes({1, 2, 1, 3, 0, 0, 1, 0, 1, 1, 0, 1});
    add("run-length data without its size", b, BmpVerdict::BadSize);
    // Sixteen pixel bytes are present; it is the image size field of 8 that is too small for 2
    // rows of 8.
    b = good, b.bits = 24, b.clrUsed = 0, b.table = "", b.sizeImage = 8, b.pixels = Zeros(16);
    add("image size smaller than the rows", b, BmpVerdict::BadSize);

    b = good, b.width = 32769;
    // 32769 is one more than the 32768 the 32768 x 32768 cases still get past before their size is
    // judged.
    add("width 32769", b, BmpVerdict::TooLarge);
    b = good, b.height = int32_t(0x80000000);
    add("height of the most negative value", b, BmpVerdict::TooLarge);
    b = good, b.bits = 32, b.clrUsed = 0, b.table = "", b.width = 32768, b.height = 32768;
    add("32768 x 32768 x 4 bytes", b, BmpVerdict::TooLarge);
    // 128 MiB + 1 = 134217729 bytes, stored in the header whatever the picture really needs.
    b = good, b.sizeImage = (128u << 20) + 1;
    add("stored image size beyond 128 MiB", b, BmpVerdict::TooLarge);

    b = good, b.bits = 2;
    add("2 bits per pixel", b, BmpVerdict::BadBitCount);
    b = good, b.compression = 4 /* JPEG */, b.sizeImage = 8;
    add("JPEG inside", b, BmpVerdict::UnsupportedCompression);
    b = good, b.bits = 4, b.compression = BI_RLE8, b.sizeImage = 8;
    add("8-bit run-length data at 4 bits", b, BmpVerdict::UnsupportedCompression);
    b = good, b.height = -2, b.compression = BI_RLE8, b.sizeImage = 8;
    add("run-length data top-down", b, BmpVerdict::UnsupportedCompression);
    b = good, b.bits = 24, b.clrUsed = 0, b.table = "", b.compression = BI_BITFIELDS;
    add("bit fields at 24 bits", b, BmpVerdict::UnsupportedCompression);

    b = good, b.clrUsed = 257;
    add("257 colours at 8 bits", b, BmpVerdict::ColourTableOutOfRange);
    b = good, b.clrUsed = 0x10004;
    add("colour count whose low 16 bits look fine", b, BmpVerdict::ColourTableOutOfRange);
    b = good, b.clrUsed = 0;
    add("colour table of 256 not in the file", b, BmpVerdict::ColourTableOutOfRange);

    cases.push_back({"pixel data one byte short", goodFile.substr(0, goodFile.size() - 1), BmpVerdict::DataBeyondFile});
    b = good, b.pixelOffset = 1000;
    add("pixel offset past the end", b, BmpVerdict::DataBeyondFile);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFacts facts;
        // A value no check can produce, so the following check shows the facts were not written.
        facts.width = -7;
        EXPECT_EQ(c.verdict, Verdict(c.file, c.file.size(), &facts));
        EXPECT_EQ(-7, facts.width);   // nothing said about a refused file
    }
    // The length given decides, not the bytes at hand: the good file is refused when said to be
    // one byte shorter than its pixel data needs.
    EXPECT_EQ(BmpVerdict::Ok, Verdict(goodFile, goodFile.size(), nullptr));
    EXPECT_EQ(BmpVerdict::DataBeyondFile, Verdict(goodFile, goodFile.size() - 1, nullptr));
}

// A bottom-up 24-bit picture of width x height whose quadrants have the four colours.
Bmp Quadrants24(int width, int height, uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br)
{
    Bmp b;
    b.bits = 24, b.width = width, b.height = height;
    // Rows are written from the bottom row up, as a positive height stores them; rows below height
    // / 2 from the top are the top half.
    for (int row = height - 1; row >= 0; --row) {
        std::string line;
        for (int x = 0; x < width; ++x)
            line += Pixel24(row < height / 2 ? (x < width / 2 ? tl : tr) : (x < width / 2 ? bl : br));
        // Pads each row to 4 bytes: width 3 gives 9 bytes + 3, width 40 gives 120 + 0.
        b.pixels += line + Zeros((4 - line.size() % 4) % 4);
    }
    return b;
}

TEST_F(BitmapTest, StretchedOrShrunkOntoTheRectangleGiven)
{
    struct Case {
        int width, height;
        RECT rect;
    } cases[] = {
        {2, 2, {2, 1, 6, 5}},     // enlarged into a rectangle away from the corner
        {2, 2, {0, 0, 8, 2}},     // aspect ratio not kept
        {16, 12, {0, 0, 8, 6}},   // shrunk
        {40, 4, {4, 0, 8, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " into " +
                     std::to_string(c.rect.right - c.rect.left) + "x" + std::to_string(c.rect.bottom - c.rect.top));
        WriteBytes(path, Quadrants24(c.width, c.height, C0, C1, C2, C3).File());
        Surface surface(8, 6);
        EXPECT_EQ(1, DrawBitmapFile(surface.dc(), c.rect, path, SRCCOPY));
        EXPECT_EQ("", surface.Check(c.rect, C0, C1, C2, C3));
    }
}

TEST_F(BitmapTest, EveryDrawingReadsTheFileAnew)
{
    Surface surface(4, 4);
    RECT all = {0, 0, 4, 4};
    WriteBytes(path, Quadrants24(2, 2, C0, C1, C2, C3).File());
    EXPECT_EQ(1, DrawBitmapFile(surface.dc(), all, path, SRCCOPY));
    EXPECT_EQ("", surface.Check(all, C0, C1, C2, C3));

    // The same path with the colours reversed; drawing must show the new content, not anything
    // kept from the first drawing.
    WriteBytes(path, Quadrants24(2, 2, C3, C2, C1, C0).File());
    EXPECT_EQ(1, DrawBitmapFile(surface.dc(), all, path, SRCCOPY));
    EXPECT_EQ("", surface.Check(all, C3, C2, C1, C0));

    DeleteFileA(path.c_str());
    // With the file gone, drawing reports 0 and leaves the surface unchanged.
    EXPECT_EQ(0, DrawBitmapFile(surface.dc(), all, path, SRCCOPY));
    EXPECT_EQ("", surface.Check(all, C3, C2, C1, C0));   // what was there stays
}

TEST_F(BitmapTest, PathsLongerThan128BytesAreRead)
{
    // A medium copied into a deep folder: the path passes the 128 bytes older file calls allowed.
    std::string deep = folder / (std::string(60, 'd') + "表");
    MakeFolder(deep);
    std::string longPath = deep + "\\" + std::string(60, 'p') + "ソ.bmp";
    // Guards that the path really passes 128 bytes, whatever the folder's own path length is.
    ASSERT_GT(longPath.size(), 150u);
    WriteBytes(longPath, Quadrants24(2, 2, C0, C1, C2, C3).File());
    Surface surface(4, 4);
    RECT all = {0, 0, 4, 4};
    EXPECT_EQ(1, DrawBitmapFile(surface.dc(), all, longPath, SRCCOPY));
    EXPECT_EQ("", surface.Check(all, C0, C1, C2, C3));
}

TEST_F(BitmapTest, V5ColourProfileOutsideTheBlockIsNotPointedTo)
{
    // ImageMagick and others put an embedded profile after the pixels; the block ends before it.
    Bmp b = Quadrants24(2, 2, C0, C1, C2, C3);
    // The profile offset counts from the start of the V5 header: 124 header bytes plus 16 bytes of
    // 24-bit pixels.
    const uint32_t profileAt = 124 + 16;   // from the header's start: right after the pixels
    b.longer = V5Rest("DEBM" /* "MBED" */, profileAt, 16);
    // Sixteen bytes after the pixels stand for the profile the header points to.
    WriteBytes(path, b.File() + std::string(16, 'P'));

    WORD offset = 0;
    ASSERT_EQ(1, LoadBitmapFile(path, block, offset));
    // No colour table at 24 bits, so the pixels follow the 124-byte header straight away.
    EXPECT_EQ(124, offset);
    const BITMAPV5HEADER* header = static_cast<const BITMAPV5HEADER*>(GlobalLock(block));
    ASSERT_NE(nullptr, header);
    EXPECT_EQ(0x73524742u, header->bV5CSType);   // "sRGB"
    EXPECT_EQ(0u, header->bV5ProfileData);
    EXPECT_EQ(0u, header->bV5ProfileSize);
    EXPECT_EQ(4u, header->bV5Intent);   // the rest as the file has it
    GlobalUnlock(block);

    Surface surface(4, 4);
    RECT all = {0, 0, 4, 4};
    EXPECT_EQ(1, DrawBitmapFile(surface.dc(), all, path, SRCCOPY));
    EXPECT_EQ("", surface.Check(all, C0, C1, C2, C3));
}

TEST_F(BitmapTest, ReadFileInChunksDeliversAllOrNothing)
{
    std::string data;
    for (int i = 0; i < 70000; ++i)
        data += char(i * 7 + i / 256);
    WriteBytes(path, data);
    UniqueFile opened(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(opened);
    HANDLE file = opened.get();
    std::vector<char> buffer(70001);
    // Lengths of 0 and 1, on and just past 32768 and 65536, and the whole file.
    for (DWORD length : {0u, 1u, 32768u, 32769u, 65536u, 70000u}) {
        SCOPED_TRACE(length);
        // Every read moves the file pointer, so each length starts again from byte 0.
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        EXPECT_EQ(length, ReadFileInChunks(file, buffer.data(), length));
        EXPECT_EQ(data.substr(0, length), std::string(buffer.data(), length));
    }
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    // The call gives the full count or 0: asking for 70001 of 70000 bytes yields 0, not 70000.
    EXPECT_EQ(0u, ReadFileInChunks(file, buffer.data(), 70001));   // one byte more than there is
    SetFilePointer(file, 40000, nullptr, FILE_BEGIN);
    // From byte 40000 only 30000 bytes remain, fewer than the 32768 asked for, so the result is 0.
    EXPECT_EQ(0u, ReadFileInChunks(file, buffer.data(), 32768));   // a short last piece
}

}   // namespace
