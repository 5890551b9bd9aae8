#!/bin/sh
# Orca reads the demo window under openbox on a virtual screen, over the accessibility bus of a
# private session bus. Skips (77) where the tools are not installed.
# Usage: orca_speech.sh DEMO
# Debian's pyatspi belongs to the system's Python, whatever else comes first on the path.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
for tool in dbus-run-session Xvfb openbox orca xdotool "$python"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x /usr/libexec/at-spi-bus-launcher ] || [ -x /usr/lib/at-spi2-core/at-spi-bus-launcher ] \
    || { echo "skipped: at-spi2-core is not installed"; exit 77; }
"$python" -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }
exec dbus-run-session -- "$python" "$(dirname "$0")/orca_speech.py" "$@"
