#!/usr/bin/env bash
# What one picture costs shmup-trace --frames: the demo's first 600 ticks on a 1080p drawing
# area (1920 x 1023 pixels) with a picture every tick, less the same trace without them,
# divided by the 601 pictures; the best of three runs each, and the pictures' average size.
#   bench/trace_frames.sh [--program build/bin/shmup-trace] [--ticks 600] [--runs 3]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program="$here/../build/bin/shmup-trace"
ticks=600
runs=3
while [ $# -gt 0 ]; do
    case "$1" in
        --program) program=$2; shift 2 ;;
        --ticks) ticks=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        *) echo "usage: $0 [--program FILE] [--ticks N] [--runs N]" >&2; exit 2 ;;
    esac
done
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
args=(--outer 28800 16200 --client 28800 15345 --ticks "$ticks" --script "$here/../assets/demo.dat")

# The fastest of the runs, in nanoseconds.
best() {
    local fastest=""
    for _ in $(seq "$runs"); do
        rm -f "$frames"/*.png
        local start end
        start=$(date +%s%N)
        "$program" "${args[@]}" "$@" >/dev/null
        end=$(date +%s%N)
        if [ -z "$fastest" ] || [ $((end - start)) -lt "$fastest" ]; then
            fastest=$((end - start))
        fi
    done
    echo "$fastest"
}

plain=$(best)
pictured=$(best --frames "$frames" --frames-every 1)
count=$(find "$frames" -name 'tick-*.png' | wc -l)
bytes=$(du -cb "$frames"/tick-*.png | tail -1 | cut -f1)
awk -v p="$plain" -v f="$pictured" -v n="$count" -v b="$bytes" 'BEGIN {
    printf "trace alone %.0f ms, with %d pictures %.0f ms: %.1f ms and %.0f KB a picture\n",
        p / 1e6, n, f / 1e6, (f - p) / n / 1e6, b / n / 1024
}'
