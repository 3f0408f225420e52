"""A long run of the program alone (`measure.py long`, bench/long_run.sh): its resident memory
sampled as it plays, the last sample beside the one after the first minute."""

from program_run import bench_desktop, measure, on_screen
from report import mb, pct, verdict


def add_arguments(parser):
    parser.add_argument("--seconds", type=float, default=600)
    parser.add_argument("--first", type=float, default=60, help="the sample compared against")
    parser.add_argument("--every", type=float, default=10)


def main(args):
    judged = not args.no_goals
    with bench_desktop(args, "shmup-bench-long-") as bench:
        print(f"The program runs {args.seconds:g} s on {on_screen()}; VmRSS every {args.every:g} s.",
              flush=True)
        run = measure(bench, [args.program], "long", args.seconds, needs_panel=True,
                      sample_every=args.every)
    samples = run.rss_samples
    for t, kb in samples:
        print(f"  {t:7.1f} s  VmRSS {kb / 1024:8.2f} MB")
    at_first = next((kb for t, kb in samples if t >= args.first - 1e-6), None)
    last_t, last = samples[-1]
    print()
    print(f"VmRSS after {args.first:g} s: {mb(at_first)}; after {last_t:.0f} s: {mb(last)};"
          f" growth {(last - at_first) / 1024:+.2f} MB (goal: at most +1 MB)"
          + (f"  {verdict(last - at_first <= 1024, True)}" if judged else ""))
    print(f"peak (VmHWM) {mb(run.hwm_kb)}; CPU over the run {pct(run.cpu)}")
    if not judged:
        print("(short run: goals not judged)")
