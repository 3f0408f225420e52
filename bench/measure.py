#!/usr/bin/env python3
"""Measures the whole program beside the baseline, on a private X server and sound server.

  measure.py run   the program, its tick-probe build and the baseline, each for a while:
                   CPU, peak memory, start-up to the first frame, ticks (or repaints) a second
  measure.py long  the program alone for a long while, its memory sampled as it goes
  measure.py ticks the tick benchmarks' JSON output, their medians beside their goals

Everything it starts (Xvfb, openbox, PulseAudio, the programs) it starts itself and ends by
process id. Figures are printed beside their goals; a missed goal is reported, never a
failure: the exit status is non-zero only when a program crashed or this script broke.
"""

import argparse
import contextlib
import ctypes
import ctypes.util
import os
import re
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
# No bytecode left beside the sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))
from pulse import PulseServer  # noqa: E402  (the end-to-end tests' private sound server)

CLK_TCK = os.sysconf("SC_CLK_TCK")
SCREEN = (1920, 1080)
# Openbox's title bar: nothing of the window's own drawing shows above it.
TITLE_BAR = 19
FIRST_FRAME_TIMEOUT = 30.0
CLOSE_TIMEOUT = 15.0


class ScriptError(Exception):
    """Something other than a figure went wrong: a program crashed or a server would not run."""


def wait_for(predicate, timeout, step=0.02):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


def end_process(proc, timeout=10.0):
    """Ends a process this script started, by its pid: TERM, then KILL."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout=timeout)


# --- /proc ------------------------------------------------------------------------------------


def cpu_seconds(pid):
    """utime + stime of the whole process, all its threads, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # Fields 14 and 15 of stat(5), counted from the state (field 3) here.
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def threads(pid):
    """{(tid, name): (CPU seconds, context switches)} of every thread of a process."""
    found = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                head, _, rest = f.read().rpartition(")")
            name = head.split("(", 1)[1]
            fields = rest.split()
            switches = 0
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                        switches += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            continue
        found[(tid, name)] = ((int(fields[11]) + int(fields[12])) / CLK_TCK, switches)
    return found


def thread_rates(before, after, seconds):
    """CPU and wake-ups per second by thread name, threads of one name added up."""
    rates = {}
    for key, (cpu, switches) in after.items():
        cpu0, switches0 = before.get(key, (0.0, 0))
        total = rates.setdefault(key[1], [0.0, 0.0])
        total[0] += (cpu - cpu0) / seconds
        total[1] += (switches - switches0) / seconds
    return sorted(rates.items(), key=lambda kv: -kv[1][0])


def memory_kb(pid):
    """VmHWM and VmRSS in kB."""
    found = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmHWM", "VmRSS"):
                found[key] = int(value.split()[0])
    return found.get("VmHWM", 0), found.get("VmRSS", 0)


# --- X11 through libX11 -----------------------------------------------------------------------


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as they are read here.
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.c_void_p),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("l", ctypes.c_long * 5),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_ZPIXMAP = 2
_CLIENT_MESSAGE = 33
_ALL_PLANES = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)


class XConnection:
    """A connection to the private X server: screen grabs and polite window closes."""

    def __init__(self, display_name):
        self.lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        lib = self.lib
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XGetImage.restype = ctypes.POINTER(XImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(XEvent)]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = lib.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise ScriptError(f"cannot open X display {display_name}")
        self.root = lib.XDefaultRootWindow(self.dpy)

    def close(self):
        if self.dpy:
            self.lib.XCloseDisplay(self.dpy)
            self.dpy = None

    def grab(self, x, y, w, h):
        """The screen's pixels in a rectangle, as (bytes, bytes per line); 32-bit BGRX."""
        img = self.lib.XGetImage(self.dpy, self.root, x, y, w, h, _ALL_PLANES, _ZPIXMAP)
        if not img:
            raise ScriptError("XGetImage failed")
        try:
            if img.contents.bits_per_pixel != 32:
                raise ScriptError("expected a 24-bit screen stored 32 bits a pixel")
            bpl = img.contents.bytes_per_line
            return ctypes.string_at(img.contents.data, bpl * h), bpl
        finally:
            self.lib.XDestroyImage(img)

    def ask_to_close(self, window):
        """WM_DELETE_WINDOW, as a window manager's close button sends it."""
        ev = XEvent()
        ev.xclient.type = _CLIENT_MESSAGE
        ev.xclient.window = window
        ev.xclient.message_type = self.lib.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.l[0] = self.lib.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.l[1] = 0  # CurrentTime
        self.lib.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(ev))
        self.lib.XFlush(self.dpy)


def is_black(px):
    return px[0] < 16 and px[1] < 16 and px[2] < 16


def is_yellow(px):  # BGRX
    return px[2] > 200 and px[1] > 200 and px[0] < 80


class FrameWatch:
    """Tells when the screen shows the program's first frame over the white root window.

    A frame is there when the window's area (the screen below the title bar) is black on a
    grid of points, a few stars or sprites aside, and, for the game, when the status panel's
    yellow shows at the top centre.
    """

    def __init__(self, x, width, height, needs_panel):
        self.x = x
        self.width, self.height = width, height
        self.needs_panel = needs_panel

    def shows_frame(self):
        w, h = self.width, self.height
        # Thin strips across the window below the title bar and the panel: a grab of the
        # whole screen would take tens of milliseconds, too coarse a clock for a start-up.
        top = TITLE_BAR + 80
        points = black = 0
        for y in range(top, h, (h - top) // 8):
            data, _ = self.x.grab(0, y, w, 1)
            for i in range(32, 4 * w, 32):
                points += 1
                black += is_black(data[i:i + 3])
        if black < 0.97 * points:
            return False
        if not self.needs_panel:
            return True
        pw, ph = 700, TITLE_BAR + 100
        data, bpl = self.x.grab(w // 2 - pw // 2, 0, pw, ph)
        yellow = 0
        for y in range(0, ph, 4):
            row = y * bpl
            for x in range(0, pw, 4):
                i = row + 4 * x
                yellow += is_yellow(data[i:i + 3])
        return yellow >= 20


# --- the private servers ----------------------------------------------------------------------


class Desktop:
    """Xvfb with a white root window and openbox on it, both started and ended by pid."""

    def __init__(self, folder, size=SCREEN):
        self.folder = folder
        self.size = size
        self.xvfb = self.wm = None
        self.name = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def env(self, base=None):
        env = dict(os.environ if base is None else base)
        env["DISPLAY"] = self.name
        env.pop("WAYLAND_DISPLAY", None)
        env["QT_QPA_PLATFORM"] = "xcb"
        return env

    def start(self):
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.folder, "xvfb.log"), "w")
        # -wr: a white root window, so that the program's black frame shows where it lands.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{self.size[0]}x{self.size[1]}x24", "-nolisten", "tcp", "-wr", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 0.5)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        if not number.strip():
            self.stop()
            raise ScriptError("Xvfb did not start; see " + log.name)
        self.name = ":" + number.decode().strip()
        home = os.path.join(self.folder, "home")
        os.makedirs(home, exist_ok=True)
        env = self.env()
        env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_CACHE_HOME": os.path.join(home, ".cache")})
        wm_log = open(os.path.join(self.folder, "openbox.log"), "w")
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                   stdin=subprocess.DEVNULL, stdout=wm_log, stderr=wm_log)
        if not wait_for(self._wm_ready, 20, 0.05):
            self.stop()
            raise ScriptError("openbox did not start; see " + wm_log.name)

    def _wm_ready(self):
        if self.wm.poll() is not None:
            raise ScriptError("openbox exited")
        r = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env(),
                           capture_output=True, text=True)
        return "window id" in r.stdout

    def visible_windows(self, pid):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           env=self.env(), capture_output=True, text=True)
        return [int(w) for w in r.stdout.split()]

    def stop(self):
        end_process(self.wm)
        end_process(self.xvfb)
        self.wm = self.xvfb = None


# --- one run of a program ---------------------------------------------------------------------


class Run:
    """What one run of a program measured."""

    def __init__(self, label):
        self.label = label
        self.startup = None  # seconds from launch to the first frame, or None if never seen
        self.startup_step = None  # how finely it was measured
        self.cpu = None  # CPU seconds per wall second, steady play
        self.cpu_whole = None  # the same from launch to the end
        self.server_cpu = None  # the X server's, steady play
        self.pulse_cpu = None  # the sound server's, steady play
        self.hwm_kb = None
        self.rss_samples = []  # (seconds since launch, VmRSS kB)
        self.by_thread = []  # (thread name, [CPU per s, context switches per s]), steady play
        self.stderr = ""
        self.status = None


def launch(command, env, folder, tag):
    out = open(os.path.join(folder, tag + ".out"), "w")
    err_path = os.path.join(folder, tag + ".err")
    err = open(err_path, "w")
    proc = subprocess.Popen(command, env=env, cwd=folder, stdin=subprocess.DEVNULL,
                            stdout=out, stderr=err)
    proc.err_path = err_path
    return proc


def wait_first_frame(proc, watch, started):
    """Polls the screen until the first frame shows; (seconds, poll step) or (None, None)."""
    last = started
    while time.monotonic() - started < FIRST_FRAME_TIMEOUT:
        if proc.poll() is not None:
            return None, None
        before = time.monotonic()
        if watch.shows_frame():
            # The frame was on screen by the end of this grab, and not at the start of the
            # previous one's: report the middle, give the width.
            now = time.monotonic()
            return (last + now) / 2 - started, now - last
        last = before
        time.sleep(0.002)
    return None, None


def close_and_wait(desktop, xconn, proc, tag):
    """Closes the program's windows as the window manager would and waits for it to end."""
    if proc.poll() is None:
        for w in desktop.visible_windows(proc.pid):
            xconn.ask_to_close(w)
        try:
            proc.wait(timeout=CLOSE_TIMEOUT)
        except subprocess.TimeoutExpired:
            end_process(proc)
            raise ScriptError(f"{tag} did not end when its window was closed")
    with open(proc.err_path, errors="replace") as f:
        text = f.read()
    if proc.returncode != 0:
        tail = "".join(f"\n  | {line}" for line in text.splitlines()[-10:])
        raise ScriptError(f"{tag} ended with status {proc.returncode}; its last words:{tail}")
    return text


def measure(desktop, xconn, servers, command, env, folder, tag, seconds, needs_panel,
            sample_every=None):
    """Runs a program for `seconds`, measuring as it goes, then closes it."""
    run = Run(tag)
    watch = FrameWatch(xconn, desktop.size[0], desktop.size[1], needs_panel)
    started = time.monotonic()
    proc = launch(command, env, folder, tag)
    try:
        run.startup, run.startup_step = wait_first_frame(proc, watch, started)
        if proc.poll() is not None:
            close_and_wait(desktop, xconn, proc, tag)
            raise ScriptError(f"{tag} ended before its time")
        # Steady play: from a second after the first frame (or after launch, if it never
        # came) to the end.
        settle = (run.startup or 0) + 1.0
        end = started + max(seconds, settle + 1.0)
        time.sleep(max(0.0, started + settle - time.monotonic()))
        t0 = time.monotonic()
        c0 = cpu_seconds(proc.pid)
        th0 = threads(proc.pid)
        s0 = [cpu_seconds(p.pid) for p in servers]
        next_sample = started + (sample_every or 0)
        while True:
            now = time.monotonic()
            if now >= end:
                break
            if sample_every:
                if now >= next_sample:
                    run.rss_samples.append((now - started, memory_kb(proc.pid)[1]))
                    next_sample += sample_every
                time.sleep(max(0.0, min(end, next_sample) - time.monotonic()))
            else:
                time.sleep(end - now)
            if proc.poll() is not None:
                break
        if proc.poll() is not None:
            close_and_wait(desktop, xconn, proc, tag)
            raise ScriptError(f"{tag} ended before its time")
        t1 = time.monotonic()
        c1 = cpu_seconds(proc.pid)
        th1 = threads(proc.pid)
        s1 = [cpu_seconds(p.pid) for p in servers]
        run.hwm_kb, rss = memory_kb(proc.pid)
        if sample_every:
            run.rss_samples.append((t1 - started, rss))
        run.cpu = (c1 - c0) / (t1 - t0)
        run.cpu_whole = c1 / (t1 - started)
        run.by_thread = thread_rates(th0, th1, t1 - t0)
        rates = [(b - a) / (t1 - t0) for a, b in zip(s0, s1)]
        run.server_cpu = rates[0] if rates else None
        run.pulse_cpu = rates[1] if len(rates) > 1 else None
    except BaseException:
        end_process(proc)
        raise
    run.stderr = close_and_wait(desktop, xconn, proc, tag)
    return run


def startup_only(desktop, xconn, command, env, folder, tag, needs_panel):
    watch = FrameWatch(xconn, desktop.size[0], desktop.size[1], needs_panel)
    started = time.monotonic()
    proc = launch(command, env, folder, tag)
    try:
        seen, _ = wait_first_frame(proc, watch, started)
        # Let it settle before closing, as a person's first look would.
        time.sleep(0.5)
    except BaseException:
        end_process(proc)
        raise
    close_and_wait(desktop, xconn, proc, tag)
    return seen


# --- probe output -----------------------------------------------------------------------------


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


# --- reporting --------------------------------------------------------------------------------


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


@contextlib.contextmanager
def kept_on_failure(args, prefix):
    """A folder of its own for one run's programs and logs: removed afterwards, unless the
    run failed or --keep asked to keep it."""
    folder = tempfile.mkdtemp(prefix=prefix)
    try:
        yield folder
    except BaseException:
        args.keep = True
        raise
    finally:
        if args.keep:
            print("logs kept in", folder, file=sys.stderr)
        else:
            shutil.rmtree(folder, ignore_errors=True)


def run_mode(args):
    judged = not args.no_goals
    program = [args.program]
    baseline = [args.baseline]
    probe = None if args.no_probe else args.probe_program
    if probe and not os.path.exists(probe):
        print(f"(no tick-probe build at {probe}: ticks are not measured; bench/run-all.sh builds it)")
        probe = None
    with kept_on_failure(args, "shmup-bench-") as folder:
        with Desktop(folder) as desktop, PulseServer(os.path.join(folder, "pulse")) as pulse:
            xconn = XConnection(desktop.name)
            env = pulse.client_env(desktop.env())
            servers = [desktop.xvfb, pulse.proc]
            print(f"Each program runs {args.seconds:g} s on Xvfb {SCREEN[0]}x{SCREEN[1]}x24 with"
                  " openbox and a private PulseAudio null sink.", flush=True)
            base = measure(desktop, xconn, servers, baseline, env, folder, "baseline",
                           args.seconds, needs_panel=False)
            prog = measure(desktop, xconn, servers, program, env, folder, "program",
                           args.seconds, needs_panel=True)
            floor = measure(desktop, xconn, servers, baseline + ["--floor"], env, folder,
                            "floor", args.seconds, needs_panel=False)
            ticks = None
            if probe:
                probed = measure(desktop, xconn, servers, [probe], env, folder, "probe",
                                 args.seconds, needs_panel=True)
                ticks = probe_figures(probed.stderr)
                if ticks is None:
                    print("(the probe build printed no tick probe line)")
            base_startups = [base.startup]
            prog_startups = [prog.startup]
            for i in range(args.startups - 1):
                base_startups.append(startup_only(desktop, xconn, baseline, env, folder,
                                                  f"baseline-start{i}", False))
                prog_startups.append(startup_only(desktop, xconn, program, env, folder,
                                                  f"program-start{i}", True))
            xconn.close()

    repaints = probe_figures(base.stderr)

    def median(xs):
        xs = [x for x in xs if x is not None]
        return statistics.median(xs) if xs else None

    start_p, start_b = median(prog_startups), median(base_startups)
    rows = [("figure", "program", "goal", "baseline")]
    cpu_goal = None if base.cpu is None else min(0.03, base.cpu / 2)
    rows.append(("CPU, steady play (core-s per s)", pct(prog.cpu),
                 f"<= 3 % and <= baseline/2 = {pct(cpu_goal)}", pct(base.cpu),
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
    startup_goal = None if start_b is None else 1.2 * start_b
    n = len([s for s in prog_startups if s is not None])
    rows.append((f"start-up to first frame (median of {n})", ms(start_p),
                 f"<= 1.2 x baseline = {ms(startup_goal)}", ms(start_b),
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
          " ".join(ms(s) for s in prog_startups), "| baseline", " ".join(ms(s) for s in base_startups),
          f"| each to within about {ms(prog.startup_step)}")
    print(f"floor, the baseline's window repainting one 8x8 square at 60 Hz instead of all of it:"
          f" CPU {pct(floor.cpu)}, peak memory {mb(floor.hwm_kb)}, start-up {ms(floor.startup)}")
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


def long_mode(args):
    judged = not args.no_goals
    with kept_on_failure(args, "shmup-bench-long-") as folder:
        with Desktop(folder) as desktop, PulseServer(os.path.join(folder, "pulse")) as pulse:
            xconn = XConnection(desktop.name)
            env = pulse.client_env(desktop.env())
            print(f"The program runs {args.seconds:g} s on Xvfb {SCREEN[0]}x{SCREEN[1]}x24 with"
                  f" openbox and a private PulseAudio null sink; VmRSS every {args.every:g} s.",
                  flush=True)
            run = measure(desktop, xconn, [], [args.program], env, folder, "long", args.seconds,
                          needs_panel=True, sample_every=args.every)
            xconn.close()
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


def ticks_mode(args):
    """Medians of the tick benchmarks' repetitions beside their goals."""
    import json

    goals = {(1920, 1080): 50.0, (3840, 2160): 60.0}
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
            goal = goals.get(key) if judged else None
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="mode", required=True)
    bin_dir = os.path.join(TOP, "build", "bin")
    for name in ("run", "long"):
        p = sub.add_parser(name)
        p.add_argument("--program", default=os.path.join(bin_dir, "shmup-demo"))
        p.add_argument("--no-goals", action="store_true", help="print figures, judge none")
        p.add_argument("--keep", action="store_true", help="keep the logs of the run")
    run = sub.choices["run"]
    run.add_argument("--seconds", type=float, default=30)
    run.add_argument("--baseline", help="default: shmup-bench-baseline beside the program")
    run.add_argument("--probe-program",
                     default=os.path.join(TOP, "build-bench-probe", "bin", "shmup-demo"),
                     help="the program built with SHMUP_TICK_PROBE=ON")
    run.add_argument("--no-probe", action="store_true")
    run.add_argument("--startups", type=int, default=5,
                     help="launches whose start-up is timed, the long run's included")
    long_ = sub.choices["long"]
    long_.add_argument("--seconds", type=float, default=600)
    long_.add_argument("--first", type=float, default=60, help="the sample compared against")
    long_.add_argument("--every", type=float, default=10)
    ticks = sub.add_parser("ticks")
    ticks.add_argument("json", nargs="+")
    args = parser.parse_args()
    if args.mode == "ticks":
        ticks_mode(args)
        return
    # The programs run in a folder of their own.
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
        run_mode(args)
    else:
        long_mode(args)


if __name__ == "__main__":
    try:
        main()
    except ScriptError as e:
        print("measure.py:", e, file=sys.stderr)
        sys.exit(2)
