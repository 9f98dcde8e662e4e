#!/bin/bash
# Archives made now by `lhax a` with each method (-lh5-, -lh6-, -lh7-), and with the compressed
# form kept even where it is larger (-k, so that tiny inputs reach every reader compressed), of
# a folder of inputs at the compressor's edges and of Japanese names: every reader we have
# (lhax, lhasa, bsdtar, jlha) must give back every file byte-identical under its name, and
# every folder. (bsdtar needs to be told that names are Shift-JIS, as for any archive.)
# usage: writer_roundtrip.sh LHAX
set -u
LHAX=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
cd "$work/src"
python3 - "$LHAX" <<'PY'
import os, random, shutil, sys
r = random.Random(20)
def put(name, data):
    os.makedirs(os.path.dirname(name) or '.', exist_ok=True)
    open(name, 'wb').write(data)
words = [''.join(r.choice(['ka', 'shi', 'tsu', 'ne', 'mo', 'ra', 'n', 'to']) for _ in range(r.randint(1, 4))) for _ in range(700)]
def text(n):
    t = ' '.join(r.choice(words) for _ in range(n // 3)).encode()
    return t[:n]
put('empty', b'')
put('one', b'A')
put('same.bin', b'\0' * 200000)
put('random.bin', r.randbytes(150000))
put('text.txt', text(300000))
put('binary', open(sys.argv[1], 'rb').read())          # a real program: lhax itself
# Sizes around each window and around a block's 65535 symbols.
for n in (8191, 8192, 8193, 32767, 32768, 32769, 65535, 65536, 65537):
    put('sizes/text-%d' % n, text(n))
for n in (65535, 65536, 65537):
    put('sizes/random-%d' % n, r.randbytes(n))
# Repeats right at each window's reach and just past it.
for w in (8192, 32768, 65536):
    for d in (w, w + 1):
        b = r.randbytes(d)
        put('far/%d' % d, b + b + b[:5000])
# A run that ends the file with the longest match there is.
put('run-end.bin', r.randbytes(999) + b'z' * (1 + 256 * 30))
# Many small files of every shape: the end of each stream falls on every bit of its last byte,
# and some readers stumble there.
for i in range(240):
    n = r.randrange(1, 3000)
    k = i % 4
    if k == 0: d = r.randbytes(n)
    elif k == 1: d = bytes([97 + r.randrange(3)]) * n
    elif k == 2: d = r.randbytes(r.randrange(1, 50)) + b'z' * n
    else: d = (r.randbytes(r.randrange(1, 20)) * 200)[:n]
    put('small/%03d' % i, d)
# Shift-JIS names whose second bytes are '\' (表, ソ, 能), in folders so named; an empty folder.
put('表示.txt', text(5000))
put('ソフト/能力.dat', r.randbytes(100) * 50)
put('ソフト/予定表/一覧表.txt', text(20000))
os.makedirs('空のフォルダ', exist_ok=True)
PY
files=$(cd "$work/src" && find . -type f | sort)
folders=$(cd "$work/src" && find . -mindepth 1 -type d | sort)
pass=0 fail=0
# check LABEL DIR: every file and folder of the source there, under its name in UTF-8 or in
# Shift-JIS, and nothing more.
check() {
  local bad=0 f g
  while IFS= read -r f; do
    g=$(printf '%s' "$f" | iconv -f UTF-8 -t CP932)
    if [ -f "$2/$f" ]; then cmp -s "$work/src/$f" "$2/$f" || { echo "FAIL $1: $f differs"; bad=1; }
    elif [ -f "$2/$g" ]; then cmp -s "$work/src/$f" "$2/$g" || { echo "FAIL $1: $f differs"; bad=1; }
    else echo "FAIL $1: $f missing"; bad=1; fi
  done <<< "$files"
  while IFS= read -r f; do
    g=$(printf '%s' "$f" | iconv -f UTF-8 -t CP932)
    [ -d "$2/$f" ] || [ -d "$2/$g" ] || { echo "FAIL $1: folder $f missing"; bad=1; }
  done <<< "$folders"
  [ "$(find "$2" -type f | wc -l)" -eq "$(wc -l <<< "$files")" ] || { echo "FAIL $1: other files"; bad=1; }
  if [ $bad -eq 0 ]; then pass=$((pass+1)); else fail=$((fail+1)); fi
}
for method in 5 6 7; do
  for keep in "" -k; do
    a="$work/lh$method$keep.lzh"
    label="-lh$method- $keep"
    "$LHAX" a -$method $keep "$a" "$work/src" || { echo "FAIL $label: lhax a"; fail=$((fail+1)); continue; }
    # The methods used: compressed where it pays (always with -k), stored otherwise.
    used=$("$LHAX" l "$a" | awk '{print $1}' | sort | uniq -c | tr -s ' ' | tr '\n' ' ')
    case "$keep:$used" in
      -k:*-lh0-*-lh0-*) echo "FAIL $label: more than the empty file stored: $used"; fail=$((fail+1)) ;;
      *"-lh$method-"*) ;;
      *) echo "FAIL $label: no -lh$method- member: $used"; fail=$((fail+1)) ;;
    esac
    for tool in lhax lhasa bsdtar jlha; do
      d="$work/out-$method$keep-$tool"
      mkdir -p "$d"
      case $tool in
        lhax) "$LHAX" x "$a" "$d" ;;
        lhasa) (cd "$d" && lhasa xq "$a" >/dev/null) ;;
        bsdtar) (cd "$d" && bsdtar --options hdrcharset=CP932 -xf "$a") ;;
        jlha) (cd "$d" && LANG=ja_JP.UTF-8 lha xq "$a" >/dev/null 2>&1) ;;
      esac || echo "  $tool reported an error on $label"
      check "$label $tool" "$d"
    done
  done
done
# The same input gives the same archive (time stamps and all), whatever the locale.
LC_ALL=C "$LHAX" a -7 "$work/again.lzh" "$work/src" && cmp -s "$work/again.lzh" "$work/lh7.lzh" && pass=$((pass+1)) ||
  { echo "FAIL the same input made another archive"; fail=$((fail+1)); }
# What cannot be archived stops lhax with a message (status 1) and leaves no archive: a name
# Shift-JIS cannot write, a name the archive library refuses, two members of one name.
mkdir -p "$work/bad1" "$work/bad2/a" "$work/bad3" "$work/bad4"
echo x >"$work/bad1/한국.txt"
echo x >"$work/bad2/a/dot."
echo x >"$work/bad3/Same.txt"
echo x >"$work/bad4/same.TXT"
for args in "bad1" "bad2" "bad3 bad4"; do
  paths=()
  for a in $args; do paths+=("$work/$a"); done
  "$LHAX" a "$work/bad.lzh" "${paths[@]}" 2>"$work/err"
  status=$?
  if [ $status -eq 1 ] && [ -s "$work/err" ] && [ ! -e "$work/bad.lzh" ] && [ -z "$(find "$work" -maxdepth 1 -name 'bad.lzh*')" ]; then
    pass=$((pass+1))
  else
    echo "FAIL lhax a $args: status $status, $(cat "$work/err")"; fail=$((fail+1))
  fi
done
echo "writer roundtrip: $pass passed, $fail failed"
[ $fail -eq 0 ]
