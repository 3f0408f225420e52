#!/usr/bin/env python3
"""Measures the whole program beside the baseline, on a private X server and sound server.

  measure.py run   the program, its tick-probe build and the baseline, each for a while:
                   CPU, peak memory, start-up to the first frame, ticks (or repaints) a second
  measure.py long  the program alone for a long while, its memory sampled as it goes
  measure.py ticks the tick benchmarks' JSON output, their medians beside their goals
  measure.py sizes the program on a 1080p, a 4K and a scaled 4K screen, beside each other
  measure.py hidden three copies at once, one in view, one minimised, one covered: CPU

Each mode is a file beside this one (beside_baseline.py, long_memory.py, tick_summary.py,
screen_sizes.py, hidden_window.py);
program_run.py runs and measures one program, on tests/support's servers. Everything it
starts (Xvfb, openbox, PulseAudio, the programs) it starts itself and ends by process id.
Figures are printed beside their goals; a missed goal is reported, never a failure: the exit
status is non-zero only when a program crashed or this script broke.
"""

import argparse
import os
import sys

# No bytecode left beside the sources, this script's modules' or the shared ones'.
sys.dont_write_bytecode = True
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "tests"))

import beside_baseline  # noqa: E402
import hidden_window  # noqa: E402
import long_memory  # noqa: E402
import screen_sizes  # noqa: E402
import tick_summary  # noqa: E402
from program_run import ScriptError  # noqa: E402
from support.processes import StartError  # noqa: E402

MODES = {"run": beside_baseline, "long": long_memory, "ticks": tick_summary,
         "sizes": screen_sizes, "hidden": hidden_window}


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="mode", required=True)
    bin_dir = os.path.join(TOP, "build", "bin")
    for name, mode in MODES.items():
        p = sub.add_parser(name)
        if name != "ticks":
            p.add_argument("--program", default=os.path.join(bin_dir, "shmup-demo"))
            p.add_argument("--no-goals", action="store_true", help="print figures, judge none")
            p.add_argument("--keep", action="store_true", help="keep the logs of the run")
        mode.add_arguments(p)
    return parser.parse_args()


def find_programs(args):
    """Makes the programs' paths absolute, as they run in a folder of their own, and checks
    they are there."""
    for name in ("program", "baseline", "probe_program"):
        if getattr(args, name, None):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    for path in [args.program] + ([args.baseline] if getattr(args, "baseline", None) else []):
        if not os.access(path, os.X_OK):
            raise ScriptError(f"no program at {path}; build it first (bench/run-all.sh does)")
    if args.mode == "run":
        if not args.baseline:
            args.baseline = os.path.join(os.path.dirname(args.program), "shmup-bench-baseline")
        if not os.access(args.baseline, os.X_OK):
            raise ScriptError(f"no baseline at {args.baseline}")


def main():
    args = parse_arguments()
    if args.mode != "ticks":
        find_programs(args)
    MODES[args.mode].main(args)


if __name__ == "__main__":
    try:
        main()
    except (ScriptError, StartError) as e:
        print("measure.py:", e, file=sys.stderr)
        sys.exit(2)
