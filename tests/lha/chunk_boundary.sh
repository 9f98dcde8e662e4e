#!/bin/bash
# Archives whose compressed stream puts a block of a single code (no bits per symbol) right at the
# decoder's 64 KiB input boundary. Each input is a prefix of incompressible bytes followed by
# 20 MiB of zeros: jlha's -lh5- stream then holds a first block of about 64 KB and a second block
# of 65,535 copies of one match, whose header ends in the last bytes before the boundary for some
# prefix lengths. For every prefix length of the sweep, each LHAX given must test the archive as
# good and decode the file byte-identical to the source, as lhasa does (which shows that jlha
# made what we think). bsdtar is compared as well, but only noted when it fails: it has a fault
# of its own at one of these prefix lengths (63,780: "Bad lzh data").
# usage: chunk_boundary.sh LHAX [LHAX...]
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export work
one() {  # one PREFIX_LENGTH LHAX...: prints "ok N" or the failures
  local n=$1; shift
  local d="$work/$n"; mkdir -p "$d"
  python3 - "$n" "$d/f.bin" <<'PY'
import hashlib, sys
n, path = int(sys.argv[1]), sys.argv[2]
head = b''.join(hashlib.sha256(i.to_bytes(4, 'little')).digest() for i in range(n // 32 + 1))[:n]
with open(path, 'wb') as f:
    f.write(head)
    f.write(bytes(20 << 20))
PY
  (cd "$d" && LANG=ja_JP.UTF-8 lha a2o5q f.lzh f.bin >/dev/null 2>&1) || { echo "FAIL $n: jlha"; return; }
  local bad=0
  mkdir "$d/lhasa" "$d/bsdtar"
  (cd "$d/lhasa" && lhasa xq ../f.lzh >/dev/null 2>&1) && cmp -s "$d/f.bin" "$d/lhasa/f.bin" ||
    { echo "FAIL $n: lhasa disagrees with the source (archive not as intended)"; bad=1; }
  (cd "$d/bsdtar" && bsdtar -xf ../f.lzh 2>/dev/null) && cmp -s "$d/f.bin" "$d/bsdtar/f.bin" ||
    echo "note $n: bsdtar does not extract it byte-identically (lhasa does)"
  for x in "$@"; do
    "$x" t "$d/f.lzh" >"$d/t.log" 2>&1 || { echo "FAIL $n: $(basename "$x") t: $(tail -c 300 "$d/t.log")"; bad=1; }
    "$x" p "$d/f.lzh" 2>"$d/p.log" | cmp -s - "$d/f.bin" ||
      { echo "FAIL $n: $(basename "$x") p differs: $(tail -c 300 "$d/p.log")"; bad=1; }
  done
  [ $bad -eq 0 ] && echo "ok $n $(stat -c %s "$d/f.lzh")"
  rm -rf "$d"
}
export -f one
seq 63720 63781 | xargs -P 2 -I{} bash -c 'one {} "$@"' _ "$@" >"$work/results" 2>&1
grep -v '^ok ' "$work/results"
pass=$(grep -c '^ok ' "$work/results")
fail=$(grep '^FAIL ' "$work/results" | cut -d: -f1 | sort -u | wc -l)
echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ] && [ "$pass" -eq 62 ]
