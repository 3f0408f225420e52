"""The tick benchmarks' summary (`measure.py ticks FILE.json...`, from bench/run-all.sh): the
median of each Google Benchmark's repetitions beside its goal, and how the drawn tick grows
from a 1080p screen to a 4K one."""

import json
import re

GOALS_US = {(1920, 1080): 50.0, (3840, 2160): 60.0}


def add_arguments(parser):
    parser.add_argument("json", nargs="+")


def main(args):
    """Medians of the tick benchmarks' repetitions beside their goals."""
    rows = []
    medians = {}
    for path in args.json:
        with open(path) as f:
            report = json.load(f)
        for b in report["benchmarks"]:
            if b.get("aggregate_name") != "median":
                continue
            name = b["run_name"]
            size = re.search(r"w:(\d+)/h:(\d+)", name)
            dpr = re.search(r"dpr%:(\d+)", name)
            key = (int(size.group(1)), int(size.group(2))) if size else None
            judged = "TickCanvas" in name and (dpr is None or dpr.group(1) == "100")
            goal = GOALS_US.get(key) if judged else None
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
            us = b["real_time"] * scale
            medians[name] = us
            rows.append((name, f"{us:.2f} us", "-" if goal is None else f"< {goal:g} us",
                         "" if goal is None else ("met" if us < goal else "NOT MET")))
    widths = [max((len(r[i]) for r in rows), default=0) for i in range(3)]
    print("median of the repetitions:")
    for r in rows:
        print("  " + "  ".join(c.ljust(widths[i]) for i, c in enumerate(r[:3])) + "  " + r[3])
    canvas = {k: v for k, v in medians.items() if "TickCanvas" in k and "dpr%:100" in k}
    small = next((v for k, v in canvas.items() if "h:1080" in k), None)
    large = next((v for k, v in canvas.items() if "h:2160" in k), None)
    if small and large:
        print(f"  4K tick / 1080p tick: {large / small:.2f} for 4 times the area"
              " (goal: no growth beyond the clears, which a steady tick has none of)")
