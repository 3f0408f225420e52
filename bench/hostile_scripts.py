#!/usr/bin/env python3
"""What scripts no editor would write cost the running program: ticks a second and the
longest gap (from the tick-probe build's line at exit), CPU, peak memory, and how long the
program takes to end once the window manager asks it to close.

  hostile_scripts.py [--seconds N] [CASE...]    (SHMUP_DEMO names a tick-probe build)

Each case runs the program on a private Xvfb 1920x1080 with openbox, as the end-to-end
tests do (tests/e2e/harness.py), for N seconds after its window has the focus; then alt+F4
is pressed and the time until the process has ended is measured, up to CLOSE_LIMIT, after
which it is killed. Figures are printed, never judged: the exit status is non-zero only
when this script broke.
"""

import argparse
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))
from harness import Demo, Session  # noqa: E402
from proc_stats import cpu_seconds, memory_kb  # noqa: E402

CLOSE_LIMIT = 30.0


def one_line(path, size):
    with open(path, "wb") as f:
        block = b"x" * (1 << 20)
        for _ in range(size // len(block)):
            f.write(block)


def blanks(path, size):
    with open(path, "wb") as f:
        f.write(b" " * size + b"fire\n")


def sparse_nul(path, size):
    with open(path, "wb") as f:
        f.truncate(size)


def long_items(path, count):
    with open(path, "wb") as f:
        f.write(b",".join(b"%d" % n + b"y" * 4090 for n in range(count)) + b"\n")


CASES = {
    "line-100MB": lambda p: one_line(p, 100 << 20),
    "blanks-10MB": lambda p: blanks(p, 10 << 20),
    "nul-20GB-sparse": lambda p: sparse_nul(p, 20 << 30),
    "items-50x4096": lambda p: long_items(p, 50),
    "shipped": None,
}


def measure(name, make, seconds):
    with Session(start=False) as session:
        if make:
            make(session.folder.file("demo.dat"))
        session.demo = demo = Demo(session.server, session.folder)
        demo.wait_window(timeout=60)
        pid = demo.proc.pid
        cpu0, t0 = cpu_seconds(pid), time.monotonic()
        time.sleep(seconds)
        cpu = (cpu_seconds(pid) - cpu0) / (time.monotonic() - t0)
        peak = memory_kb(pid)[0]
        asked = time.monotonic()
        session.server.key("alt+F4")
        status = demo.wait(CLOSE_LIMIT)
        closed = time.monotonic() - asked
        if status is None:
            demo.proc.kill()
            demo.proc.wait()
        probe = re.search(r"tick probe: .*", demo.stderr())
        print(f"{name}: CPU {100 * cpu:.0f} % of a core, peak {peak / 1024:.0f} MB, "
              + (f"closed in {closed * 1000:.0f} ms (status {status})" if status is not None
                 else f"not closed after {CLOSE_LIMIT:.0f} s (killed)"))
        print(f"  {probe.group(0) if probe else 'no tick probe line'}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("cases", nargs="*", default=list(CASES))
    args = parser.parse_args()
    for name in args.cases:
        measure(name, CASES[name], args.seconds)


if __name__ == "__main__":
    main()
