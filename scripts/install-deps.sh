#!/usr/bin/env bash
# Installs the Debian packages of the named lists that are not installed yet:
#   install-deps.sh [demo] [test]
# demo (the default): building and running the demo, debian-packages.txt;
# test: the tests and the package checks on top, debian-test-packages.txt.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ $# -gt 0 ] || set -- demo
lists=()
for name in "$@"; do
    case $name in
        demo) lists+=("$here/debian-packages.txt") ;;
        test) lists+=("$here/debian-test-packages.txt") ;;
        *) echo "install-deps.sh: unknown list '$name' (demo, test)" >&2; exit 2 ;;
    esac
done
mapfile -t wanted < <(grep -h -v -e '^#' -e '^[[:space:]]*$' "${lists[@]}")
missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "==> The packages for $* are installed"
    exit 0
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "==> Updating the package lists"
$sudo apt-get update -q
echo "==> Installing ${#missing[@]} packages: ${missing[*]}"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
