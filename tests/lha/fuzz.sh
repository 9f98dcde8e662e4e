#!/bin/bash
# A bounded libFuzzer run over a copy of the seed corpus: any crash, sanitizer report or
# timeout fails the test. Prints the run's figures (executions, time, coverage).
# usage: fuzz.sh FUZZER SEED_CORPUS SECONDS
set -u
fuzzer=$1 seeds=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cp "$seeds"/* "$work/corpus/"
cd "$work"
"$fuzzer" -max_total_time="$seconds" -max_len=1024 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  corpus >"$work/log" 2>&1
rc=$?
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' "$work/log"
if [ $rc -ne 0 ]; then
  tail -n 60 "$work/log"
  echo "fuzz run failed ($rc)"
  exit 1
fi
echo "fuzz run clean: $(ls corpus | wc -l) inputs in the corpus afterwards"
