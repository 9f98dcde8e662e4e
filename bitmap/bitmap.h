// Pictures of the update media: BMP files read into one memory block and drawn stretched into a
// rectangle, either straight from the file (DrawBitmapFile) or from a LoadedBitmap kept in memory.
#pragma once
#include <windows.h>

#include <string>

#include "framework/handle.h"

// A picture read once from its BMP file and kept in memory, so that later paints draw it without
// touching the file (a floppy may be out of the drive for a disk swap by then).
class LoadedBitmap {
public:
    // Reads the file (LoadBitmapFile); false, and an empty picture, when it cannot be read.
    bool Load(const std::string& path);
    // Draws the picture as DrawBitmapFile draws its file; false for an empty picture.
    bool Draw(HDC dc, const RECT& rect, DWORD rop) const;
    bool Empty() const { return !block_; }

private:
    UniqueGlobal block_;
    WORD pixelOffset_ = 0;
};

// Draws the BMP file at path stretched over rect of dc (the whole rectangle, aspect ratio not kept)
// with the raster operation rop, through a palette made from the picture's colour table.
// True when the picture was drawn, false when the file could not be read or drawn (nothing drawn).
// Every memory block and palette made for the drawing is released before it returns.
bool DrawBitmapFile(HDC dc, const RECT& rect, const std::string& path, DWORD rop);

// Reads the BMP file at path into the movable global memory block `block` (resized as needed, so
// the handle may change; the caller frees it in any case). On success the block holds, one after
// the other, the information header exactly as the system gets it (biClrUsed and biSizeImage filled
// in), for a 40-byte header with bit-field compression the three colour masks, the colour table
// (biClrUsed entries of blue, green, red, reserved) and biSizeImage bytes of pixel data, which start
// pixelOffset bytes into the block. True when everything was read. Pictures the system
// could not draw safely from the block (core headers, unknown formats, absurd sizes, data that is
// not all in the file) are refused before anything is allocated for them, by the rules of
// CheckBmpHeader (bitmap/bmp_rules.h).
bool LoadBitmapFile(const std::string& path, HGLOBAL& block, WORD& pixelOffset);

// A logical palette made from the colour table that follows the information header `header` (as
// LoadBitmapFile leaves it in the block). The stock default palette when the picture has no colour
// table (biClrUsed 0; not to be deleted), nullptr when memory for it cannot be had.
HPALETTE MakeBitmapPalette(const BITMAPINFOHEADER* header);

// Reads length bytes from the open file into buffer, in pieces of at most 32768 bytes.
// Returns length when all of them arrived, else 0 (a length of 0 succeeds).
DWORD ReadFileInChunks(HANDLE file, void* buffer, DWORD length);
