#!/usr/bin/env python3
"""The program on Wayland beside the same program on X11, at the same size, in one run.

  wayland_vs_x11.py [--program PATH] [--seconds 30] [--size 1920x1080]
                    [--compositor weston|mutter] [--renderer pixman|gl]

On X11: a private Xvfb with openbox, the window maximised. On Wayland: a private weston
nested in another Xvfb (its x11 backend: a seat, so the window is activated as on a desktop),
or GNOME's mutter, headless on a virtual monitor; either way with the drawing area as large
as on X11. Both programs start together, have no sound server, and are measured over the
same seconds after the same warm-up: CPU (utime + stime of all threads), wake-ups a second
(the context switches of all threads, by thread too) and peak memory (VmHWM). The ratios are
printed beside the goals; a missed goal is reported, never a failure.
Everything it starts it ends by process id.
"""

import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests"))
from harness import ProgramFolder  # noqa: E402
from program_run import TITLE_BAR  # noqa: E402
from proc_stats import cpu_seconds, memory_kb, thread_rates, threads  # noqa: E402
from support import mutter, pulse, weston  # noqa: E402
from support.desktop import XServer  # noqa: E402
from support.processes import end  # noqa: E402

GOAL = 1.2
WAKE_UP_GOAL = 1.3
WARM_UP = 5.0


def start(folder, env):
    env = dict(env, **pulse.no_server_env(os.path.join(folder.path, "no-pulse")))
    return subprocess.Popen([folder.program], cwd="/", env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def arguments(parser):
    """The command line, with the program to measure taken up; None, said why, where the
    compositor asked for is not installed."""
    args = parser.parse_args()
    why = (weston if args.compositor == "weston" else mutter).missing()
    if why:
        print(f"skipped: {why}")
        return None
    if args.program:
        os.environ["SHMUP_DEMO"] = args.program
    return args


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", help="the shmup-demo to measure (default: build/bin)")
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--size", default="1920x1080", help="the X screen; the compositor matches it")
    parser.add_argument("--compositor", choices=("weston", "mutter"), default="weston",
                        help="weston, or GNOME's mutter (which gives buffers back at once)")
    parser.add_argument("--renderer", choices=("pixman", "gl"), default="pixman",
                        help="weston's renderer (gl: Mesa's, in software here)")
    args = arguments(parser)
    if args is None:
        return 0
    width, height = (int(v) for v in args.size.split("x"))
    # The same drawing area: openbox's title bar on X11; on Wayland weston's panel, or
    # nothing at all on mutter's bare monitor.
    area = height - TITLE_BAR
    started = []
    folders, procs = {}, {}
    try:
        x11 = XServer(width, height)
        started.append(x11)
        x11.start()
        if args.compositor == "weston":
            # As in the end-to-end tests: weston's window with a spare edge of X screen
            # around it.
            nest = XServer(width + 120, area + weston.PANEL + 100, window_manager=False)
            started.append(nest)
            nest.start()
            compositor = weston.Weston(width, area + weston.PANEL, x_server=nest,
                                       renderer=args.renderer)
        else:
            compositor = mutter.Mutter(width, area)
        started.append(compositor)
        compositor.start()
        folders.update(x11=ProgramFolder(), wayland=ProgramFolder())
        envs = {"x11": dict(x11.env(), QT_QPA_PLATFORM="xcb"), "wayland": compositor.env()}
        procs.update((name, start(folders[name], envs[name])) for name in folders)
        time.sleep(WARM_UP)
        before = {name: (cpu_seconds(p.pid), threads(p.pid)) for name, p in procs.items()}
        time.sleep(args.seconds)
        figures, by_thread = {}, {}
        for name, p in procs.items():
            if p.poll() is not None:
                raise RuntimeError(f"the program on {name} ended with {p.returncode}")
            cpu = (cpu_seconds(p.pid) - before[name][0]) / args.seconds
            by_thread[name] = thread_rates(before[name][1], threads(p.pid), args.seconds)
            wake_ups = sum(rate[1] for _, rate in by_thread[name])
            figures[name] = (cpu, memory_kb(p.pid)[0], wake_ups)
    finally:
        for p in procs.values():
            end(p)
        for thing in reversed(started):
            thing.stop()
        for folder in folders.values():
            folder.cleanup()
    on = f"weston's {args.renderer} renderer" if args.compositor == "weston" else "mutter"
    print(f"{args.seconds:.0f} s after {WARM_UP:.0f} s, drawing area {width}x{area}, {on}")
    for name, (cpu, peak, wake_ups) in figures.items():
        print(f"  {name:8} CPU {100 * cpu:5.1f} % of a core   peak memory {peak / 1024:6.1f} MB"
              f"   wake-ups {wake_ups:5.0f}/s")
        print("           by thread: " + ", ".join(
            f"{thread} {100 * rate[0]:.2f} % {rate[1]:.0f}/s" for thread, rate in by_thread[name]))
    ratios = [(what, figures["wayland"][i] / max(figures["x11"][i], 1e-9), goal)
              for what, i, goal in (("CPU", 0, GOAL), ("peak memory", 1, GOAL),
                                    ("wake-ups", 2, WAKE_UP_GOAL))]
    for what, ratio, goal in ratios:
        verdict = "met" if ratio <= goal else "MISSED"
        print(f"  Wayland / X11 {what}: {ratio:.2f}x (goal <= {goal}x: {verdict})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
