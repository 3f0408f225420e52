"""The private sound server and its recorder, under the name the tests import: the code is
tests/support/pulse.py, shared with the benchmarks."""

import os
import sys

_TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
if os.path.abspath(_TESTS) not in map(os.path.abspath, sys.path):
    sys.path.insert(0, os.path.abspath(_TESTS))

from support.pulse import *  # noqa: E402,F401,F403
