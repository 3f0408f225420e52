#!/usr/bin/env bash
# Every benchmark, for real: builds what they need (a normal build and one with the tick
# probe), then runs the tick benchmarks, the whole program beside the baseline and the
# ten-minute run, printing each figure beside its goal. About 15 minutes; --no-long skips
# the ten-minute run. The figures are kept in <build>/bench-results.txt.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SHMUP_BENCH_BUILD:-$top/build-bench}
probe=${SHMUP_BENCH_PROBE_BUILD:-$top/build-bench-probe}
long=1
[ "${1:-}" = "--no-long" ] && long=0

"$top/scripts/install-deps.sh" demo test
# Optimised as CI builds, with symbols for a profiler.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHMUP_WERROR=ON
cmake --build "$build" --target tick_bench canvas_tick_bench script_step_bench shmup-demo shmup-bench-baseline
cmake -S "$top" -B "$probe" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHMUP_WERROR=ON \
    -DSHMUP_TICK_PROBE=ON
cmake --build "$probe" --target shmup-demo

exec > >(tee "$build/bench-results.txt") 2>&1
echo "shmup-demo benchmarks, $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, commit $(git -C "$top" rev-parse --short HEAD 2>/dev/null || echo unknown)"
reps=(--benchmark_repetitions=10 --benchmark_report_aggregates_only=true --benchmark_out_format=json)
echo
echo "== One tick of the rules, on a surface that draws nothing"
"$build/bin/tick_bench" "${reps[@]}" --benchmark_out="$build/tick_bench.json"
echo
echo "== One tick drawn into the window's canvas (offscreen)"
QT_QPA_PLATFORM=offscreen "$build/bin/canvas_tick_bench" "${reps[@]}" \
    --benchmark_out="$build/canvas_tick_bench.json"
echo
python3 -B "$top/bench/measure.py" ticks "$build/canvas_tick_bench.json" "$build/tick_bench.json"
echo
echo "== One script step that reads as much as a step may"
"$build/bin/script_step_bench" "${reps[@]}" --benchmark_out="$build/script_step_bench.json"
echo
echo "== The whole program beside the baseline"
"$top/bench/run.sh" --program "$build/bin/shmup-demo" --probe-program "$probe/bin/shmup-demo"
echo
echo "== Scripts no editor would write"
SHMUP_DEMO="$probe/bin/shmup-demo" python3 -B "$top/bench/hostile_scripts.py"
if [ "$long" = 1 ]; then
    echo
    echo "== Ten minutes of play"
    "$top/bench/long_run.sh" --program "$build/bin/shmup-demo"
fi
