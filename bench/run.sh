#!/usr/bin/env bash
# The whole program beside the baseline, each for 30 s on a private Xvfb 1920x1080 with
# openbox and a private PulseAudio null sink: CPU, peak memory, start-up to the first frame,
# and the ticks of the tick-probe build. Figures are printed beside their goals; the exit
# status says only whether everything ran. Options: bench/measure.py run --help.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exec python3 -B "$here/measure.py" run "$@"
