#!/usr/bin/env python3
"""The program minimised on Wayland beside a copy in view, in one run.

  wayland_hidden.py [--program PATH] [--seconds 20] [--runs 3] [--compositor weston|mutter]

Two copies play at once, each on a compositor of its own (weston, or GNOME's mutter), nested
in an Xvfb of its own, 1280x800: there the compositor has a seat, so that the window's own
title bar takes the pointer's click on its minimise button, which asks the compositor to
minimise the window as a person's click would. One copy is minimised so, the other left in
view; their CPU (utime + stime of all threads) is measured over the same seconds, two seconds
after the minimising, and the minimised copy's is printed as a share of the visible copy's,
run by run, then the least, the median and the most of the runs. No sound server. A missed
goal is reported, never a failure. Everything it starts it ends by process id.
"""

import argparse
import contextlib
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests"))
from harness import ProgramFolder  # noqa: E402
from proc_stats import cpu_seconds  # noqa: E402
from support import mutter, pulse, weston  # noqa: E402
from support.desktop import XServer  # noqa: E402
from support.processes import end, wait_for  # noqa: E402
from test_wayland import TitleBarChecks  # noqa: E402
from wayland_vs_x11 import arguments  # noqa: E402

GOAL = 0.4
SIZE = (1280, 800)
SETTLE = 2.0


class Nested(TitleBarChecks):
    """One compositor nested in an X server of its own, and the window's title bar on it."""

    SIZE = SIZE

    def __init__(self, stack, compositor):
        self.weston = compositor == "weston"
        self.TOP = weston.PANEL if self.weston else 0
        self.x = XServer(SIZE[0] + 120, SIZE[1] + 100, window_manager=False)
        stack.callback(self.x.stop)
        self.x.start()
        self.compositor = (weston.Weston(*SIZE, x_server=self.x) if self.weston
                           else mutter.Mutter(*SIZE, x_server=self.x))
        stack.callback(self.compositor.stop)
        self.compositor.start()
        self.x.run(["xdotool", "mousemove", str(SIZE[0] // 2), str(SIZE[1] // 2)])

    def enter(self):
        # Weston follows the X pointer only after seeing it enter its window.
        if self.weston:
            self.x.run(["xdotool", "mousemove", str(SIZE[0] + 60), str(SIZE[1] + 50)])
            time.sleep(0.3)
            self.x.run(["xdotool", "mousemove", str(SIZE[0] // 2), str(SIZE[1] // 2)])
            time.sleep(0.3)

    def launch(self, stack):
        folder = ProgramFolder()
        stack.callback(folder.cleanup)
        env = dict(self.compositor.env(),
                   **pulse.no_server_env(os.path.join(folder.path, "no-pulse")))
        proc = subprocess.Popen([folder.program], cwd="/", env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        stack.callback(end, proc)
        if not wait_for(self.bar_now, 30):
            raise RuntimeError("the program's window never showed")
        time.sleep(1)
        # A click on the playfield first, which the game ignores: nested mutter lets the
        # first click on a window it has just mapped go nowhere.
        self.point_at(SIZE[0] // 2, SIZE[1] // 2)
        self.x.run(["xdotool", "click", "1"])
        return proc

    def minimise(self):
        bar = self.bar_now()
        if bar is None:
            raise RuntimeError("no title bar on the window")
        self.press_button(bar, 3)
        if not wait_for(lambda: self.bar_now() is None, 5):
            raise RuntimeError("the window was not minimised")


def one_run(args):
    """CPU per wall second of the visible and of the minimised copy, over the same seconds."""
    with contextlib.ExitStack() as stack:
        nests = {state: Nested(stack, args.compositor) for state in ("visible", "minimised")}
        procs = {state: nest.launch(stack) for state, nest in nests.items()}
        nests["minimised"].minimise()
        time.sleep(SETTLE)
        t0 = time.monotonic()
        c0 = {s: cpu_seconds(p.pid) for s, p in procs.items()}
        time.sleep(args.seconds)
        t1 = time.monotonic()
        c1 = {s: cpu_seconds(p.pid) for s, p in procs.items()}
        for state, proc in procs.items():
            if proc.poll() is not None:
                raise RuntimeError(f"the {state} copy ended with {proc.returncode}")
        return {s: (c1[s] - c0[s]) / (t1 - t0) for s in procs}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", help="the shmup-demo to measure (default: build/bin)")
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--compositor", choices=("weston", "mutter"), default="weston")
    args = arguments(parser)
    if args is None:
        return 0
    print(f"{args.runs} runs of {args.seconds:g} s on {args.compositor} nested, {SIZE[0]}x"
          f"{SIZE[1]}, a visible and a minimised copy at once", flush=True)
    ratios, visible, hidden = [], [], []
    for i in range(args.runs):
        cpu = one_run(args)
        ratio = cpu["minimised"] / max(cpu["visible"], 1e-9)
        ratios.append(ratio)
        visible.append(cpu["visible"])
        hidden.append(cpu["minimised"])
        print(f"run {i + 1}: visible {100 * cpu['visible']:.2f} %, minimised "
              f"{100 * cpu['minimised']:.2f} % ({ratio:.2f} x)", flush=True)
    ratios.sort()
    verdict = "met" if ratios[-1] <= GOAL else "MISSED"
    print(f"CPU minimised / visible (min / median / max): {ratios[0]:.2f} / "
          f"{statistics.median(ratios):.2f} / {ratios[-1]:.2f} x (medians "
          f"{100 * statistics.median(hidden):.2f} % / {100 * statistics.median(visible):.2f} %;"
          f" goal <= {GOAL} x: {verdict})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
