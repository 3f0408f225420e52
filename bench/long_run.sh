#!/usr/bin/env bash
# The program alone for 10 minutes of play, its resident memory sampled every 10 s: the
# value after 10 minutes beside the one after the first minute. Options:
# bench/measure.py long --help.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exec python3 -B "$here/measure.py" long "$@"
