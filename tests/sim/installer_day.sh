#!/bin/sh
# The installer's day on the demo: the master set up, then three slaves plugged one after another
# into one port, each set up by one `apply --wait` of the README's loop, then the master plugged
# back in by mistake. The kernel gives each the node the last one freed; every wait must still
# find its unit and say which one it found, the journal refuses the master's replug, and the
# report lists what was set up.
set -eu
demo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run/user/$(id -u)"
chmod 700 "$work/run/user/$(id -u)"
export XDG_STATE_HOME="$work/state"

cat >"$work/day" <<'DAY'
# the master comes first, then each slave takes the port of the one before
3 plug calyx
9 unplug 1
10 plug calyx
16 unplug 2
17 plug calyx
# a mouse comes and goes while the third one is set up
23 unplug 3
24 plug calyx
24.2 plug other
# and the master, already in its wall, is plugged back in by mistake
30 unplug 4
31 plug back 1
DAY
printf '%s\n' '{"format":1,"model":"Calyx","settings":{"device_mode":"master"}}' >"$work/master.json"
printf '%s\n' '{"format":1,"model":"Calyx","settings":{"device_mode":"slave","wifi_password":"Tr1cky-Passw0rd"}}' >"$work/slave.json"

start=$(date +%s)
day() {
    "$demo" --mark-root "$work" --units '' --plug-script "$work/day" --plug-start "$start" "$@"
}
day apply "$work/master.json" --wait --timeout 20 >>"$work/out" 2>>"$work/err"
for n in 1 2 3; do
    day apply "$work/slave.json" --wait --timeout 20 --set "slave_number=$n" >>"$work/out" 2>>"$work/err"
done
status=0
day apply "$work/slave.json" --wait --timeout 20 --set slave_number=4 >>"$work/out" 2>>"$work/replug" || status=$?
day report "$work/day.csv" >>"$work/out" 2>>"$work/err"
day report "$work/day.html" >>"$work/out" 2>>"$work/err"

cat "$work/err" "$work/replug" "$work/out" "$work/day.csv"
fail() {
    echo "$1" >&2
    exit 1
}
found=$(grep -c '^Found unit 1 (S/N ' "$work/err")
serials=$(grep '^Found unit 1 (S/N ' "$work/err" | sort -u | wc -l)
applied=$(grep -c '^Applied to unit 1 ' "$work/out")
[ "$found" -eq 4 ] && [ "$serials" -eq 4 ] && [ "$applied" -eq 4 ] ||
    fail "expected four units found, each with its own serial number, and four applied"
master=$(grep '^Found unit 1 (S/N ' "$work/err" | head -1 | sed 's/.*S\/N \(.*\))$/\1/')
[ "$status" -eq 4 ] || fail "the master's replug ended with $status, not 4"
grep -q "unit S/N $master was set up as master at .*, not as slave" "$work/replug" ||
    fail "the refusal does not name the master, its role and when"

# The report: one row for the master and one for each slave with its number, nothing for the
# refused replug, and never the password.
rows=$(($(wc -l <"$work/day.csv") - 1))
[ "$rows" -eq 4 ] || fail "the report has $rows rows, not 4"
grep -q "^\"$master\",\"Calyx\",\"Master\",\"\"," "$work/day.csv" || fail "the master's row is not as set up"
for n in 1 2 3; do
    serial=$(grep '^Found unit 1 (S/N ' "$work/err" | sed -n "$((n + 1))p" | sed 's/.*S\/N \(.*\))$/\1/')
    grep -q "^\"$serial\",\"Calyx\",\"Slave\",\"$n\"," "$work/day.csv" || fail "slave $n ($serial) is not in the report"
done
if grep -rq 'Tr1cky-Passw0rd' "$work/state" "$work/day.csv" "$work/day.html"; then
    fail "the password is in the journal or the report"
fi
