#!/usr/bin/env python3
"""Post-link step of the two programs on floppy disk 1 (Tovrin.exe, UNLHA32.dll).

Marks the image to be run from the swap file when it is started from removable or network media
(IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP | IMAGE_FILE_NET_RUN_FROM_SWAP): Windows then copies the whole
image into memory at start-up instead of paging code in from the floppy, so that the disk can be
swapped while the program runs. The linker has no switch for these flags. The image's checksum is
worked out again afterwards.

    pe_run_from_swap.py IMAGE
"""

import os
import struct
import sys

RUN_FROM_SWAP = 0x0400 | 0x0800


def pe_checksum(data, checksum_offset):
    """The PE image checksum: the 16-bit one's-complement-style sum of the file (its checksum field
    counted as 0) plus the file's length."""
    padded = bytes(data) + (b"\0" if len(data) % 2 else b"")
    words = struct.unpack("<%dH" % (len(padded) // 2), padded)
    total = sum(words) - sum(struct.unpack_from("<2H", padded, checksum_offset))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(data)


def mark(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit("%s: not a PE image" % path)
    characteristics = pe + 4 + 18          # IMAGE_FILE_HEADER.Characteristics
    checksum = pe + 4 + 20 + 64            # IMAGE_OPTIONAL_HEADER.CheckSum (PE32 and PE32+)
    flags = struct.unpack_from("<H", data, characteristics)[0]
    struct.pack_into("<H", data, characteristics, flags | RUN_FROM_SWAP)
    struct.pack_into("<I", data, checksum, 0)
    struct.pack_into("<I", data, checksum, pe_checksum(data, checksum))
    work = path + ".swap-tmp"
    with open(work, "wb") as f:
        f.write(data)
    os.chmod(work, os.stat(path).st_mode)
    os.replace(work, path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: pe_run_from_swap.py IMAGE")
    mark(sys.argv[1])
