#!/bin/bash
# Every archive of the conformance corpus against lhasa. By default: when lhasa extracts an
# archive, lhax extracts the same files (names compared without regard to case, as lhasa
# lower-cases MS-DOS names) byte for byte; when lhasa refuses it, or lhax lacks one of its
# methods, lhax fails cleanly (a message and exit status 1 or 2, never a crash).
# corpus-expect.txt lists the archives where lhax differs on purpose.
# usage: corpus.sh LHAX CORPUS_DIR
set -u
LHAX=$1
CORPUS=$2
EXPECT="$(dirname "$0")/corpus-expect.txt"
if [ ! -d "$CORPUS" ]; then echo "corpus not found: $CORPUS"; exit 1; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pass=0 fail=0

files() { (cd "$1" && find . -type f | LC_ALL=C sort -f); }
# Pairs "lhasa's name<TAB>lhax's name", matched without regard to case.
pairs() { join -t $'\t' -i <(files "$work/peer" | awk '{print tolower($0) "\t" $0}') \
                         <(files "$work/ours" | awk '{print tolower($0) "\t" $0}') | cut -f2-; }
same_files() {  # every file of lhasa's output exists in ours with the same bytes
  local n_peer n_pair bad=0
  n_peer=$(files "$work/peer" | wc -l)
  n_pair=$(pairs | wc -l)
  [ "$n_peer" -eq "$n_pair" ] || { echo "  lhasa made $n_peer files, lhax $n_pair of them"; return 1; }
  while IFS=$'\t' read -r a b; do
    if [ "$1" = macbinary ]; then
      size=$(stat -c %s "$work/peer/$a")
      tail -c +129 "$work/ours/$b" | head -c "$size" | cmp -s - "$work/peer/$a" || { echo "  $a differs"; bad=1; }
    else
      cmp -s "$work/peer/$a" "$work/ours/$b" || { echo "  $a differs"; bad=1; }
    fi
  done < <(pairs)
  return $bad
}

while IFS= read -r -d '' archive; do
  rel=${archive#"$CORPUS"/}
  expect=$(awk -v a="$rel" '$1 == a {print $2}' "$EXPECT")
  expect=${expect:-same}
  rm -rf "$work/peer" "$work/ours"; mkdir -p "$work/peer" "$work/ours"
  ok=1
  if [ "$expect" = test-only ]; then
    "$LHAX" t "$archive" 2>"$work/err" || { ok=0; cat "$work/err"; }
  else
    if [ "$expect" != contained ]; then (cd "$work/peer" && lhasa xq "$archive" >/dev/null 2>&1); peer=$?; else peer=0; fi
    "$LHAX" x "$archive" "$work/ours" >/dev/null 2>"$work/err"; ours=$?
    if [ $ours -gt 2 ]; then
      echo "  lhax crashed or was killed (exit status $ours)"; ok=0
    else
      case $expect in
        refuse) [ $ours -eq 1 ] || { echo "  lhax should refuse it"; ok=0; } ;;
        contained)
          [ $ours -eq 0 ] || { cat "$work/err"; ok=0; }
          [ -z "$(find "$work" -mindepth 1 -maxdepth 1 ! -name ours ! -name peer ! -name err)" ] || { echo "  wrote outside"; ok=0; }
          [ -z "$(find "$work/ours" -type l)" ] || { echo "  made a link"; ok=0; } ;;
        *)
          if [ $peer -ne 0 ]; then
            [ $ours -ne 0 ] || { echo "  lhasa refuses it, lhax accepted it"; ok=0; }
          elif [ $ours -ne 0 ]; then
            grep -q "unsupported compression method" "$work/err" || { cat "$work/err"; ok=0; }
          else
            same_files "$expect" || ok=0
            if [ "$expect" = same ] && [ "$(files "$work/ours" | wc -l)" -ne "$(files "$work/peer" | wc -l)" ]; then
              echo "  lhax made more files than lhasa"; ok=0
            fi
          fi ;;
      esac
    fi
  fi
  if [ $ok -eq 1 ]; then pass=$((pass+1)); else echo "FAIL $rel ($expect)"; fail=$((fail+1)); fi
done < <(find "$CORPUS" -type f \( -name '*.lzh' -o -name '*.lzs' -o -name '*.lha' -o -name '*.pma' \) -print0 | sort -z)
echo "corpus: $pass passed, $fail failed"
[ $fail -eq 0 ] && [ $pass -gt 0 ]
