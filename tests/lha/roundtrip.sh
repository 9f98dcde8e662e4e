#!/bin/bash
# Archives made now by jlha, of every method it writes (-lh0-, -lh5-, -lh6-, -lh7-) and every
# header level (0, 1, 2), from generated content: lhax must extract each file byte-identical to
# the source, and so must lhasa and bsdtar (checking that the archives are what we think).
# usage: roundtrip.sh LHAX
set -u
LHAX=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/deep/er"
cd "$work/src"
python3 - <<'PY'
import random
r = random.Random(11)
open('empty.bin', 'wb').close()
open('one.bin', 'wb').write(b'A')
open('random.bin', 'wb').write(bytes(r.randrange(256) for _ in range(200000)))
words = [''.join(r.choice('aeioukstnmr') for _ in range(r.randint(2, 9))) for _ in range(900)]
open('text.txt', 'w').write('\n'.join(' '.join(r.choice(words) for _ in range(12)) for _ in range(40000)))
open('zeros.bin', 'wb').write(bytes(300000))
# Repeats at distances near each window size (4, 8, 32, 64 KiB) and past them.
block = bytes(r.randrange(256) for _ in range(70000))
far = b''.join(block[:n] + block[:n] for n in (4000, 8100, 32700, 65400, 69000))
open('deep/er/far.bin', 'wb').write(far)
open('deep/short.txt', 'wb').write(b'abcabcabcabcabcabcabcabc' * 3 + b'\n')
# Every byte value, and runs of every length up to 300.
open('runs.bin', 'wb').write(bytes(range(256)) + b''.join(bytes([n % 256]) * n for n in range(1, 301)))
PY
files=(empty.bin one.bin random.bin text.txt zeros.bin deep/er/far.bin deep/short.txt runs.bin)
pass=0 fail=0
check() {  # check LABEL DIR: every source file present and identical under DIR
  local bad=0
  for f in "${files[@]}"; do
    cmp -s "$work/src/$f" "$2/$f" || { echo "FAIL $1: $f"; bad=1; }
  done
  if [ $bad -eq 0 ]; then pass=$((pass+1)); else fail=$((fail+1)); fi
}
for level in 0 1 2; do
  for method in z o5 o6 o7; do
    a="$work/a_${method}_${level}.lzh"
    (cd "$work/src" && lha "a${level}${method}q" "$a" "${files[@]}" >/dev/null 2>&1) || { echo "FAIL jlha a${level}${method}"; fail=$((fail+1)); continue; }
    label="-$method- level $level ($(LC_ALL=C "$LHAX" l "$a" | awk '{print $1}' | sort -u | tr '\n' ' '))"
    for tool in lhax lhasa bsdtar; do
      d="$work/out_${method}_${level}_$tool"; mkdir -p "$d"
      case $tool in
        lhax) "$LHAX" x "$a" "$d" || echo "lhax failed on $label" ;;
        lhasa) (cd "$d" && lhasa xq "$a" >/dev/null) ;;
        bsdtar) (cd "$d" && bsdtar -xf "$a") ;;
      esac
      check "$label $tool" "$d"
    done
    # Decoding to standard output gives the files one after another, in archive order.
    for f in "${files[@]}"; do cat "$work/src/$f"; done | cmp -s - <("$LHAX" p "$a") && pass=$((pass+1)) ||
      { echo "FAIL $label: lhax p"; fail=$((fail+1)); }
  done
done
# The compressed methods must really have been used somewhere.
for m in -lh5- -lh6- -lh7-; do
  cat "$work"/a_*.lzh | grep -q -- "$m" || { echo "FAIL no $m member made"; fail=$((fail+1)); }
done
echo "roundtrip: $pass passed, $fail failed"
[ $fail -eq 0 ]
