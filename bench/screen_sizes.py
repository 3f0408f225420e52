"""The program on larger and scaled screens (`measure.py sizes`): steady play on a 1080p
screen, a 4K one, and a 4K one at a scale factor of 2, each for a while; CPU and peak memory
beside the 1080p figures."""

from program_run import bench_desktop, measure, on_screen
from report import mb, pct, print_table

SCREENS = (("1080p", (1920, 1080), None), ("4K", (3840, 2160), None),
           ("4K at scale 2", (3840, 2160), "2"))


def add_arguments(parser):
    parser.add_argument("--seconds", type=float, default=20)


def main(args):
    judged = not args.no_goals
    runs = []
    for label, size, scale in SCREENS:
        with bench_desktop(args, "shmup-bench-sizes-", size) as bench:
            print(f"{label}: {args.seconds:g} s on {on_screen(size)}.", flush=True)
            env = {"QT_SCALE_FACTOR": scale} if scale else None
            runs.append((label, measure(bench, [args.program], label, args.seconds,
                                        needs_panel=scale is None, env=env)))
    base = runs[0][1]
    rows = [("figure", "program", "goal", "1080p")]
    for label, run in runs[1:]:
        rows.append((f"CPU, steady play, {label}", pct(run.cpu), f"<= 1.3 x 1080p = {pct(1.3 * base.cpu)}",
                     pct(base.cpu), run.cpu <= 1.3 * base.cpu))
        rows.append((f"peak memory, {label}", mb(run.hwm_kb), "(information)", mb(base.hwm_kb), None))
    print()
    print_table(rows, judged)
    for label, run in runs:
        print(f"{label} by thread (CPU, context switches a second):",
              ", ".join(f"{name} {pct(c)} {w:.0f}/s" for name, (c, w) in run.by_thread
                        if c > 0 or w >= 1))
