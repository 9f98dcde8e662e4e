#!/bin/bash
# Archives for the library's tests under Wine, made by jlha from generated content.
# usage: make-fixtures.sh OUTDIR
#   OUTDIR/src/...        the files that went in
#   OUTDIR/DATA<n>.lzh    the same files: DATA1 -lh5- level 1, DATA6 -lh6- level 2,
#                         DATA7 -lh7- level 0, DATA0 -lh0- level 2
#   OUTDIR/big/...        about 43 MB of numbers and random bytes, and
#   OUTDIR/大容量データ.lzh  the same, -lh5-: long enough to watch the progress window
#   OUTDIR/boundary/f.bin and OUTDIR/BOUNDARY.lzh  63,730 incompressible bytes and 20 MiB of
#                         zeros, -lh5-: a block of a single code at the decoder's 64 KiB input
#                         boundary (see tests/lha/chunk_boundary.sh)
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out/src/sub" "$out/big"
cd "$out/src"
# jlha stores names in Shift-JIS when the locale is Japanese: 表 is 95 5C.
export LANG=ja_JP.UTF-8
unset LC_ALL LC_CTYPE
printf 'first line\r\nsecond line\r\n' > readme.txt
printf '表示テスト\r\n' > 表示.txt
head -c 70000 /dev/urandom > sub/inner.bin
seq 1 30000 > sub/numbers.txt
: > empty.txt
files=(readme.txt 表示.txt sub/inner.bin sub/numbers.txt empty.txt)
lha a1o5q ../DATA1.lzh "${files[@]}" >/dev/null
lha a2o6q ../DATA6.lzh "${files[@]}" >/dev/null
lha a0o7q ../DATA7.lzh "${files[@]}" >/dev/null
lha a2zq ../DATA0.lzh "${files[@]}" >/dev/null
for a in DATA1 DATA6 DATA7 DATA0; do lhasa t "../$a.lzh" >/dev/null; done
cd ../big
seq 1 5000000 > 数値一覧.txt
head -c 4000000 /dev/urandom > 乱数.bin
lha a1o5q ../大容量データ.lzh 数値一覧.txt 乱数.bin >/dev/null
mkdir -p ../boundary
cd ../boundary
python3 - <<'PY'
import hashlib
head = b''.join(hashlib.sha256(i.to_bytes(4, 'little')).digest() for i in range(1992))[:63730]
open('f.bin', 'wb').write(head + bytes(20 << 20))
PY
lha a2o5q ../BOUNDARY.lzh f.bin >/dev/null
lhasa t ../BOUNDARY.lzh >/dev/null
