#!/usr/bin/env bash
# run_fuzzer.sh FUZZER CORPUS SECONDS SEED...: one bounded fuzz run from the seeds, in a
# corpus folder of the build's own. Fails on any crash, leak or sanitizer report.
set -euo pipefail
fuzzer=$1 corpus=$2 seconds=$3
shift 3
rm -rf "$corpus"
mkdir -p "$corpus"
for seed in "$@"; do cp "$seed" "$corpus/"; done
cd "$(dirname "$corpus")"
exec "$fuzzer" "$corpus" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1
