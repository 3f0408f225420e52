"""Starting and ending the processes a test or a benchmark runs, and waiting for things.

Every process started here is ended here, by its pid: TERM first, then KILL if it will not
go. Nothing is ever ended by its name, so the servers of the person running the tests are
never touched.
"""

import os
import subprocess
import time


class StartError(RuntimeError):
    """A server or a program would not start, or would not answer once started."""


class Service:
    """Something with start() and stop() that serves a with-block. A start that fails half-way
    ends what it had started: subclasses write _start(), and a stop() that ends whatever is
    there."""

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise


def wait_for(predicate, timeout, step=0.02):
    """Asks predicate until it answers something true or timeout seconds pass, and gives its
    last answer: it is asked at least once, and once more at the deadline."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(step)


def start(args, log=None, **popen):
    """Starts a process with nothing on its standard input; both its outputs go to the open
    file log unless popen says otherwise, and nowhere without one."""
    out = subprocess.DEVNULL if log is None else log
    popen.setdefault("stdout", out)
    popen.setdefault("stderr", out)
    return subprocess.Popen(args, stdin=subprocess.DEVNULL, **popen)


def end(proc, timeout=10.0):
    """Ends a process started here, by its pid: TERM, then KILL; either way it is waited for."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout=timeout)


def kill(proc, timeout=10.0):
    """Ends a process started here at once, with KILL, as a crash would end it."""
    if proc is not None and proc.poll() is None:
        proc.kill()
        proc.wait(timeout=timeout)


def private_home(folder, base=None):
    """An environment whose home, configuration and cache are folders below folder, so that
    a server started with it reads and writes nothing of the person's own."""
    env = dict(os.environ if base is None else base)
    home = os.path.join(folder, "home")
    os.makedirs(home, mode=0o700, exist_ok=True)
    env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                "XDG_CACHE_HOME": os.path.join(home, ".cache")})
    return env


def last_lines(path, count=10):
    """The last lines of a log, each on a line of its own after "  | ", for an error message."""
    try:
        with open(path, errors="replace") as f:
            lines = f.read().splitlines()[-count:]
    except OSError:
        return ""
    return "".join(f"\n  | {line}" for line in lines)
