"""The whole program beside the baseline (`measure.py run`, bench/run.sh): the baseline, the
program, the baseline's floor and the program's tick-probe build each run for a while on the
private desktop; CPU, peak memory, start-up to the first frame and ticks a second are printed
in a table beside their goals and the baseline's figures."""

import os
import re
import statistics
import threading

from program_run import TOP, bench_desktop, measure, on_screen, startup_only
from report import mb, ms, pct, print_table


def add_arguments(parser):
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--baseline", help="default: shmup-bench-baseline beside the program")
    parser.add_argument("--probe-program",
                        default=os.path.join(TOP, "build-bench-probe", "bin", "shmup-demo"),
                        help="the program built with SHMUP_TICK_PROBE=ON")
    parser.add_argument("--no-probe", action="store_true")
    parser.add_argument("--startups", type=int, default=5,
                        help="launches whose start-up is timed, the long run's included")
    parser.add_argument("--floor-beside", action="store_true",
                        help="measure the floor at the same time as the program, on a desktop "
                             "of its own, rather than after it")


def probe_figures(text):
    """Rate and gaps from a probe line, the program's or the baseline's; None where absent."""
    line = next((ln for ln in text.splitlines() if re.match(r"(tick|repaint) probe:", ln)), None)
    if line is None:
        return None

    def field(pattern):
        m = re.search(pattern, line)
        return float(m.group(1)) if m else None

    return {
        "rate": field(r"= ([\d.]+) per second"),
        "shortest": field(r"shortest gap ([\d.]+) ms"),
        "longest": field(r"longest gap ([\d.]+) ms"),
        "line": line,
    }


def beside(args, first, command, tag):
    """Runs first() and, at the same time, measures `command` on a private desktop of its
    own: a machine whose speed drifts from minute to minute moves both figures alike."""
    other = {}

    def measure_other():
        try:
            with bench_desktop(args, "shmup-bench-beside-") as bench:
                other["run"] = measure(bench, command, tag, args.seconds, False, bench.servers)
        except BaseException as e:  # raised again on the caller's thread
            other["error"] = e

    thread = threading.Thread(target=measure_other)
    thread.start()
    try:
        result = first()
    finally:
        thread.join()
    if "error" in other:
        raise other["error"]
    return result, other["run"]


def main(args):
    judged = not args.no_goals
    program = [args.program]
    baseline = [args.baseline]
    probe = None if args.no_probe else args.probe_program
    if probe and not os.path.exists(probe):
        print(f"(no tick-probe build at {probe}: ticks are not measured; bench/run-all.sh builds it)")
        probe = None
    with bench_desktop(args, "shmup-bench-") as bench:
        print(f"Each program runs {args.seconds:g} s on {on_screen()}.", flush=True)

        def run(command, tag, needs_panel):
            return measure(bench, command, tag, args.seconds, needs_panel, bench.servers)

        base = run(baseline, "baseline", needs_panel=False)
        if args.floor_beside:
            prog, floor = beside(args, lambda: run(program, "program", needs_panel=True),
                                 baseline + ["--floor"], "floor")
        else:
            prog = run(program, "program", needs_panel=True)
            floor = run(baseline + ["--floor"], "floor", needs_panel=False)
        ticks = None
        if probe:
            ticks = probe_figures(run([probe], "probe", needs_panel=True).stderr)
            if ticks is None:
                print("(the probe build printed no tick probe line)")
        base_startups = [base.startup]
        prog_startups = [prog.startup]
        # The yardstick of start-up: the baseline with a panel like the game's. Its launches
        # take turns with the program's, so that a machine that slows down or speeds up
        # meanwhile moves both alike.
        panel_startups = [startup_only(bench, baseline + ["--panel"], "panel-start", True)]
        for i in range(args.startups - 1):
            base_startups.append(startup_only(bench, baseline, f"baseline-start{i}", False))
            prog_startups.append(startup_only(bench, program, f"program-start{i}", True))
            panel_startups.append(startup_only(bench, baseline + ["--panel"], f"panel-start{i}",
                                               True))

    repaints = probe_figures(base.stderr)

    def median(xs):
        xs = [x for x in xs if x is not None]
        return statistics.median(xs) if xs else None

    start_p, start_b = median(prog_startups), median(panel_startups)
    rows = [("figure", "program", "goal", "baseline")]
    cpu_goal = None if base.cpu is None else min(0.03, 0.45 * base.cpu)
    rows.append(("CPU, steady play (core-s per s)", pct(prog.cpu),
                 f"<= 3 % and <= 0.45 x baseline = {pct(cpu_goal)}", pct(base.cpu),
                 None if cpu_goal is None else prog.cpu <= cpu_goal, ))
    rows.append(("CPU, whole run incl. start-up", pct(prog.cpu_whole), "(information)",
                 pct(base.cpu_whole), None))
    rows.append(("X server CPU meanwhile", pct(prog.server_cpu), "(information)",
                 pct(base.server_cpu), None))
    rows.append(("PulseAudio CPU meanwhile", pct(prog.pulse_cpu), "(information)",
                 pct(base.pulse_cpu), None))
    rows.append(("peak memory (VmHWM)", mb(prog.hwm_kb),
                 f"<= 1.5 x baseline = {mb(1.5 * base.hwm_kb)}", mb(base.hwm_kb),
                 prog.hwm_kb <= 1.5 * base.hwm_kb))
    startup_goal = None if start_b is None else 1.1 * start_b
    n = len([s for s in prog_startups if s is not None])
    rows.append((f"start-up to first frame (median of {n})", ms(start_p),
                 f"<= 1.1 x baseline with a panel = {ms(startup_goal)}", ms(start_b),
                 None if start_p is None or startup_goal is None else start_p <= startup_goal))
    rate_b = repaints["rate"] if repaints else None
    sh_b = repaints["shortest"] if repaints else None
    lo_b = repaints["longest"] if repaints else None

    def fmt(x, unit):
        return "-" if x is None else f"{x:.2f}{unit}"

    t_rate = ticks["rate"] if ticks else None
    t_short = ticks["shortest"] if ticks else None
    t_long = ticks["longest"] if ticks else None
    rows.append(("ticks per second (probe build)", fmt(t_rate, ""), "60 +/- 0.5",
                 fmt(rate_b, " repaints"), None if t_rate is None else abs(t_rate - 60) <= 0.5))
    rows.append(("shortest gap between ticks", fmt(t_short, " ms") if ticks and t_short is not None
                 else ("not printed by the probe" if ticks else "-"), ">= 8 ms",
                 fmt(sh_b, " ms"), None if t_short is None else t_short >= 8))
    rows.append(("longest gap between ticks", fmt(t_long, " ms"), "<= 25 ms", fmt(lo_b, " ms"),
                 None if t_long is None else t_long <= 25))
    print()
    print_table(rows, judged)
    print()
    print("start-up samples (ms): program",
          " ".join(ms(s) for s in prog_startups), "| baseline with a panel",
          " ".join(ms(s) for s in panel_startups), "| plain baseline",
          " ".join(ms(s) for s in base_startups),
          f"| each to within about {ms(prog.startup_step)}")
    print(f"floor, the baseline's window repainting one 8x8 square at 60 Hz instead of all of it:"
          f" CPU {pct(floor.cpu)}, peak memory {mb(floor.hwm_kb)}, start-up {ms(floor.startup)}")
    if prog.cpu is not None and floor.cpu:
        when = "at the same time" if args.floor_beside else "after it"
        print(f"program / floor, CPU in steady play: {prog.cpu / floor.cpu:.2f} x (the floor"
              f" measured {when})")
    for r in (prog, base, floor):
        print(f"{r.label} by thread (CPU, context switches a second):",
              ", ".join(f"{name} {pct(c)} {w:.0f}/s" for name, (c, w) in r.by_thread if c > 0
                        or w >= 1))
    if ticks:
        print("probe:", ticks["line"])
    if repaints:
        print("baseline:", repaints["line"])
    if not judged:
        print("(short run: goals not judged)")
