#!/bin/sh
# Runs a test that reads the demo window over AT-SPI inside a private session bus, with an
# accessibility bus of its own: two such tests at once never share the bus's socket, and whatever
# the test leaves running (the screen, a window manager, a screen reader) ends with it, so a test
# that dies never holds the suite's output open. Skips (77) where the tools are not installed.
# Usage: private_session.sh TEST.py [TOOL...] -- DEMO
set -u
test_script=$1
shift
# Debian's pyatspi belongs to the system's Python, whatever else comes first on the path.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
tools="dbus-run-session Xvfb $python"
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    tools="$tools $1"
    shift
done
[ $# -gt 0 ] && shift
for tool in setsid $tools; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x /usr/libexec/at-spi-bus-launcher ] || [ -x /usr/lib/at-spi2-core/at-spi-bus-launcher ] \
    || { echo "skipped: at-spi2-core is not installed"; exit 77; }
"$python" -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }

# The accessibility bus puts its socket under the runtime folder, or under ~/.cache without one.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/kavlo-session-XXXXXX") || exit 1
XDG_RUNTIME_DIR=$runtime
export XDG_RUNTIME_DIR

# A session of its own (a background job is no group leader, so setsid does not fork and the
# job's number is the session's), ended whole however the test ends.
setsid dbus-run-session -- "$python" "$(dirname "$0")/$test_script" "$@" &
group=$!
trap 'kill -TERM -"$group" 2>/dev/null' HUP INT TERM
wait "$group"
status=$?
kill -TERM -"$group" 2>/dev/null
sleep 1
kill -KILL -"$group" 2>/dev/null
rm -rf "$runtime"
exit "$status"
