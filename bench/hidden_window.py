"""The program while nobody can see it (`measure.py hidden`): three copies play at once, each
on a private desktop of its own (Xvfb with openbox and a PulseAudio null sink), one left in
view, one minimised and one fully covered by another window; their CPU is measured over the
same seconds, and the hidden ones' is printed as a share of the visible one's, run by run,
then as the least, the median and the most of the runs."""

import contextlib
import os
import statistics
import time

from proc_stats import cpu_seconds, thread_rates, threads
from program_run import (FrameWatch, ScriptError, bench_desktop, close_and_wait, launch,
                         on_screen, wait_first_frame)
from report import pct, print_table
from support.processes import end, start, wait_for

STATES = ("visible", "minimised", "covered")
GOAL = 0.4
# After the window is hidden: long enough for a second of play to settle.
SETTLE = 2.0


def add_arguments(parser):
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--runs", type=int, default=3)


def window_of(bench, proc):
    found = wait_for(lambda: bench.desktop.find_windows(pid=proc.pid, name="."), 10)
    if not found:
        raise ScriptError("the program's window never showed")
    return found[0]


def hide(bench, state, window):
    """Puts the window in the state asked for; the covering window, to be ended later, or
    None."""
    desktop = bench.desktop
    if state == "minimised":
        desktop.run(["xdotool", "windowminimize", "--sync", str(window)])
        return None
    if state != "covered":
        return None
    # A plain window of another program, maximised over the game's.
    log = open(os.path.join(bench.folder, "cover.log"), "w")
    cover = start(["xlogo", "-title", "shmup-cover"], log, env=desktop.env())
    cover.log = log
    covers = wait_for(lambda: desktop.find_windows(name="^shmup-cover$"), 10)
    if not covers:
        end(cover)
        raise ScriptError("the covering window never showed")
    desktop.run(["wmctrl", "-i", "-r", str(covers[0]), "-b", "add,maximized_vert,maximized_horz"])
    desktop.run(["xdotool", "windowactivate", "--sync", str(covers[0])])
    return cover


def one_run(args, number):
    """CPU per wall second of each state's copy, and its threads', over the same seconds."""
    with contextlib.ExitStack() as stack:
        benches, procs, covers, windows = {}, {}, [], {}
        stack.callback(lambda: [end(c) for c in covers])
        for state in STATES:
            benches[state] = stack.enter_context(
                bench_desktop(args, f"shmup-bench-hidden-{state}-"))
        try:
            for state in STATES:
                procs[state] = launch(benches[state], [args.program], f"{state}{number}")
            for state in STATES:
                bench, proc = benches[state], procs[state]
                watch = FrameWatch(bench.xconn, bench.size[0], bench.size[1], True)
                seen, _ = wait_first_frame(proc, watch, time.monotonic())
                if seen is None:
                    raise ScriptError(f"the {state} copy never showed its first frame")
            for state in STATES:
                windows[state] = window_of(benches[state], procs[state])
                cover = hide(benches[state], state, windows[state])
                if cover is not None:
                    covers.append(cover)
            time.sleep(SETTLE)
            t0 = time.monotonic()
            c0 = {s: cpu_seconds(p.pid) for s, p in procs.items()}
            th0 = {s: threads(p.pid) for s, p in procs.items()}
            time.sleep(args.seconds)
            t1 = time.monotonic()
            c1 = {s: cpu_seconds(p.pid) for s, p in procs.items()}
            th1 = {s: threads(p.pid) for s, p in procs.items()}
            for state, proc in procs.items():
                if proc.poll() is not None:
                    raise ScriptError(f"the {state} copy ended before its time")
        except BaseException:
            for proc in procs.values():
                end(proc)
            raise
        # Shown again, so that each closes as a person would close it.
        for cover in covers:
            end(cover)
        benches["minimised"].desktop.run(["wmctrl", "-i", "-a", str(windows["minimised"])])
        for state in STATES:
            close_and_wait(benches[state], procs[state], state)
        return {s: ((c1[s] - c0[s]) / (t1 - t0), thread_rates(th0[s], th1[s], t1 - t0))
                for s in STATES}


def main(args):
    judged = not args.no_goals
    print(f"{args.runs} runs of {args.seconds:g} s, three copies at once, each on {on_screen()}.",
          flush=True)
    runs = []
    for i in range(args.runs):
        figures = one_run(args, i)
        runs.append(figures)
        visible = figures["visible"][0]
        print(f"run {i + 1}: " + ", ".join(
            f"{s} {pct(figures[s][0])}" + ("" if s == "visible" else
                                           f" ({figures[s][0] / max(visible, 1e-9):.2f} x)")
            for s in STATES), flush=True)
        for s in STATES:
            print(f"  {s} by thread:", ", ".join(
                f"{name} {pct(c)} {w:.0f}/s" for name, (c, w) in figures[s][1] if c > 0 or w >= 1))
    rows = [("figure", "program", "goal", "visible")]
    for state in STATES[1:]:
        ratios = sorted(r[state][0] / max(r["visible"][0], 1e-9) for r in runs)
        cpus = sorted(r[state][0] for r in runs)
        rows.append((f"CPU {state} / visible (min / median / max)",
                     f"{ratios[0]:.2f} / {statistics.median(ratios):.2f} / {ratios[-1]:.2f} x"
                     f" ({pct(statistics.median(cpus))})",
                     f"<= {GOAL} x", pct(statistics.median(r["visible"][0] for r in runs)),
                     ratios[-1] <= GOAL))
    print()
    print_table(rows, judged)
