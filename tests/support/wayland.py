"""What every private Wayland compositor here shares (weston.py, mutter.py): the environment
of a client that must find that compositor alone, and a compositor started nested in an X
server of its own, where xdotool's keys and clicks reach its clients."""

import os

from .desktop import XServer


def client_env(runtime, socket, base=None):
    """The environment of a client of one compositor alone (its runtime folder and socket):
    no X display, and no platform named, so that the program chooses for itself."""
    env = dict(base if base is not None else os.environ)
    for name in ("DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_SOCKET"):
        env.pop(name, None)
    env.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=socket)
    return env


def start_nested(test, size, compositor):
    """An X server with a spare edge around a nested compositor's window, for the pointer to
    enter it from; the compositor made by `compositor(x_server)` and started in it; and the
    pointer over its window, as X gives the keyboard to the window under the pointer. Both
    are stopped at the test's cleanup."""
    x = XServer(size[0] + 120, size[1] + 100, window_manager=False)
    x.start()
    test.addCleanup(x.stop)
    nested = compositor(x)
    test.addCleanup(nested.stop)  # also for one that started half-way
    nested.start()
    x.run(["xdotool", "mousemove", str(size[0] // 2), str(size[1] // 2)])
    return x, nested
