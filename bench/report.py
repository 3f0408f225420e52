"""How the benchmarks print their figures: units, verdicts and a table of figures beside
their goals and the baseline's."""


def pct(x):
    return "-" if x is None else f"{100 * x:.2f} %"


def mb(kb):
    return "-" if kb is None else f"{kb / 1024:.1f} MB"


def ms(s):
    return "-" if s is None else f"{1000 * s:.0f} ms"


def verdict(ok, judged):
    if not judged or ok is None:
        return ""
    return "met" if ok else "NOT MET"


def print_table(rows, judged):
    """rows: (figure, program, goal, baseline, met or None); the first row is the header."""
    lines = [list(rows[0][:4]) + ["verdict" if judged else ""]]
    lines += [list(r[:4]) + [verdict(r[4], judged)] for r in rows[1:]]
    widths = [max(len(str(line[i])) for line in lines) for i in range(4)]
    for line in lines:
        print("  ".join(str(c).ljust(widths[i]) for i, c in enumerate(line[:4])) + "  " + line[4])
