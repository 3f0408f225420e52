"""Private servers and windows for the end-to-end tests (tests/e2e) and the benchmarks (bench/).

  processes.py  starting and ending processes by their pid, waiting for a condition
  desktop.py    a private Xvfb with openbox: keys, clicks, windows, screenshots
  xlib.py       a libX11 connection: fast screen grabs, closing a window as openbox would
  images.py     screenshots and sprite bitmaps read pixel by pixel
  pulse.py      a private PulseAudio with a null sink, and a recorder of what reaches it
  weston.py     a private weston: headless, or nested in an X server with a seat
  mutter.py     a private GNOME compositor (mutter) with a session bus of its own
  wayland.py    what both share: a client's environment, a compositor nested in X

Everything here uses Python's standard library and the Debian tools the tests install.
"""
