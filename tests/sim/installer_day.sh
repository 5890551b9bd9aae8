#!/bin/sh
# The installer's day on the demo: three slaves plugged one after another into one port, each
# set up by one `apply --wait` of the README's loop. The kernel gives each the node the last one
# freed; every wait must still find its unit and say which one it found.
set -eu
demo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run/user/$(id -u)"
chmod 700 "$work/run/user/$(id -u)"

cat >"$work/day" <<'DAY'
# the first slave comes, then each next one takes the port of the one before
2 plug calyx
9 unplug 1
10 plug calyx
# a mouse comes and goes while the third one is set up
17 unplug 2
18 plug calyx
18.2 plug other
DAY
printf '%s\n' '{"format":1,"model":"Calyx","settings":{"device_mode":"slave"}}' >"$work/slave.json"

start=$(date +%s)
for n in 1 2 3; do
    "$demo" --mark-root "$work" --units '' --plug-script "$work/day" --plug-start "$start" \
        apply "$work/slave.json" --wait --timeout 20 --set "slave_number=$n" >>"$work/out" 2>>"$work/err"
done

cat "$work/err" "$work/out"
found=$(grep -c '^Found unit 1 (S/N ' "$work/err")
serials=$(grep '^Found unit 1 (S/N ' "$work/err" | sort -u | wc -l)
applied=$(grep -c '^Applied to unit 1 ' "$work/out")
if [ "$found" -ne 3 ] || [ "$serials" -ne 3 ] || [ "$applied" -ne 3 ]; then
    echo "expected three units found, each with its own serial number, and three applied" >&2
    exit 1
fi
