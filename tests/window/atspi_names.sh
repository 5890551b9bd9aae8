#!/bin/sh
# Reads the demo window's controls the way a screen reader does, over the accessibility bus of a
# private session bus and a virtual screen. Skips (77) where the tools are not installed.
# Usage: atspi_names.sh DEMO
# Debian's pyatspi belongs to the system's Python, whatever else comes first on the path.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
for tool in dbus-run-session Xvfb "$python"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x /usr/libexec/at-spi-bus-launcher ] || [ -x /usr/lib/at-spi2-core/at-spi-bus-launcher ] \
    || { echo "skipped: at-spi2-core is not installed"; exit 77; }
"$python" -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }
exec dbus-run-session -- "$python" "$(dirname "$0")/atspi_names.py" "$@"
