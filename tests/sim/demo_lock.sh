#!/bin/sh
# Two demo programs on "the same" unit meet on its lock as two programs on a real unit do: each
# simulated unit has a node of its own in the user's runtime folder, named by its serial number,
# and the program that writes to a unit holds that node's lock. The second program is refused on
# that unit and runs on the other; once the first ends, the unit takes the next program.
set -eu
demo=$1
work=$(mktemp -d)
first=
cleanup() {
    if [ -n "$first" ]; then kill "$first" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/run/user/$(id -u)"
chmod 700 "$work/run/user/$(id -u)"

# The first program keeps unit 1 busy with its status polls until it is stopped.
"$demo" --mark-root "$work" status --watch --unit 1 >"$work/watch.out" 2>"$work/watch.err" &
first=$!
# Its first line comes once it has written to the unit, which then is its own.
tries=0
until [ -s "$work/watch.out" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ] || ! kill -0 "$first" 2>/dev/null; then
        echo "the first program never showed the unit's status" >&2
        cat "$work/watch.err" >&2
        exit 1
    fi
    sleep 0.1
done

status=0
"$demo" --mark-root "$work" status --unit 1 >"$work/second.out" 2>"$work/second.err" || status=$?
if [ "$status" -ne 3 ] || ! grep -q 'unit 1: The unit is in use by another program' "$work/second.err"; then
    echo "a second program on unit 1 ended with $status:" >&2
    cat "$work/second.err" >&2
    exit 1
fi
"$demo" --mark-root "$work" reset-filter --unit 2 >/dev/null

kill -TERM "$first"
wait "$first" || true
first=
"$demo" --mark-root "$work" status --unit 1 >/dev/null
echo "the second program was refused on unit 1 while the first drove it, and took it after"
