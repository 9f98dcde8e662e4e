#!/bin/bash
# Runs the writer's round-trip fuzz target (built with clang, ASan and UBSan) for a bounded
# time from a few seeds made here: plain text, and recipes of runs, far copies and noise for
# each method. A fault leaves its input in ARTIFACTS and fails the test.
# usage: fuzz_roundtrip.sh FUZZER ARTIFACTS [SECONDS]   (default: $TOVRIN_FUZZ_SECONDS or 60)
set -u
FUZZER=$1
ARTIFACTS=$2
SECS=${3:-${TOVRIN_FUZZ_SECONDS:-60}}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$ARTIFACTS"
python3 - "$work/corpus" <<'PY'
import os, sys
d = sys.argv[1]
text = b'the archive core writes LHA too: literals, matches and blocks of Huffman codes.\n' * 6
seeds = [b'\x00' + text, b'\x01' + bytes(range(256)), b'\x02' + b'a' * 300]
for how in range(0x04, 0x20, 0x04):
    for m in range(3):
        recipe = bytes([0, 40]) + text[:41]                      # literals
        recipe += bytes([3, 7, 1, 255])                          # 16384 bytes of noise
        recipe += bytes([1, 0x80 | 16 | 1, 200])                 # copy from 8192 + 1 back
        recipe += bytes([3, 9, 2, 255, 3, 9, 3, 255, 3, 9, 4, 255])
        recipe += bytes([1, 0xE0 | 16, 255, 1, 0xE0 | 17, 255])  # from 65536 and 65536 + 1 back
        recipe += bytes([1, 0xC0 | 16 | 1, 255])                 # from 32768 + 1 back
        recipe += bytes([2 | 0x0C, 0x41, 200])                   # a long run
        recipe += bytes([1, 0x01, 0x00, 0x00, 255])              # copy from 1 back
        seeds.append(bytes([how | m]) + recipe)
for i, s in enumerate(seeds):
    open(os.path.join(d, 'seed%02d' % i), 'wb').write(s)
PY
"$FUZZER" -max_total_time="$SECS" -timeout=120 -rss_limit_mb=3072 -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$ARTIFACTS/" "$work/corpus" >"$work/log" 2>&1
status=$?
grep -E "^#[0-9]+ +DONE|^stat::number_of_executed_units|fault|ERROR|SUMMARY|Test unit written" "$work/log" | tail -12
[ $status -eq 0 ] || tail -40 "$work/log"
exit $status
