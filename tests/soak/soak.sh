#!/usr/bin/env bash
# soak.sh TRACE TICKS W H CW CH (script FILE | fire): a long trace run that must end
# cleanly with one line per tick. "fire" presses space before every tick.
set -euo pipefail
trace=$1 ticks=$2 W=$3 H=$4 CW=$5 CH=$6 mode=$7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
args=(--outer "$W" "$H" --client "$CW" "$CH" --ticks "$ticks")
if [ "$mode" = script ]; then
    args+=(--script "$8")
else
    seq 1 "$ticks" | sed 's/$/ 32/' >"$work/keys"
    args+=(--keys "$work/keys")
fi
lines=$("$trace" "${args[@]}" | wc -l)
if [ "$lines" -ne $((ticks + 1)) ]; then
    echo "expected $((ticks + 1)) lines, got $lines" >&2
    exit 1
fi
echo "$ticks ticks on $W x $H ($mode): clean"
