#!/bin/sh
# The commissioning report in a real browser: Chromium prints it to PDF and draws it to PNG. Every
# unit of a day of ten is in the printed text, the table fits the width of an A4 page, and
# Cyrillic and Chinese network names print in their own letters.
set -eu
demo=$1
for tool in chromium pdftotext pdfinfo; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/deps installs it)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run/user/$(id -u)" "$work/state/kavlo-rx4"
chmod 700 "$work/run/user/$(id -u)"
export XDG_STATE_HOME="$work/state"

# Ten units set up an hour ago: a master and nine slaves, with long names of every script.
names='Квартира-Гостиная-Северная 客厅主机网络名称很长 Mieszkanie-Łódź-Północ Ferienwohnung-Süd Ünïcödé-Ø-Å-Ä'
utc=$(date -u -d '1 hour ago' +%Y-%m-%dT%H:%M:%SZ)
n=0
for name in $names $names; do
    n=$((n + 1))
    if [ "$n" -eq 1 ]; then role=master; else role=slave; fi
    printf '{"format":1,"utc":"%s","local":"","program":{"face":"command","command_line":"kavlo-rx4 apply"},' "$utc"
    printf '"unit":{"serial_number":"CLX-2403-0000000000000%02d","model":"Calyx","node":"/dev/hidraw%d"},' "$n" "$n"
    printf '"operation":"apply","changes":[],"verdict":{"outcome":"held","exit_status":0},'
    printf '"links":{"wifi_link_state":"connected","master_link_state":"connected"},'
    printf '"settings":{"device_mode":"%s","connection_type":"with_router","wifi_name":"%s","wifi_channel":11,' "$role" "$name"
    printf '"slave_number":%d,"slave_ip_mode":"static","slave_address":"192.168.100.%d","master_address":"192.168.100.200",' "$n" "$n"
    printf '"gateway_address":"192.168.100.254","fan_direction":"exhaust","humidity_sensor_on":true,"humidity_threshold":65,'
    printf '"voltage_sensor_on":true,"voltage_threshold":40,"relay_sensor_on":true}}\n'
done >"$work/state/kavlo-rx4/journal.jsonl"

"$demo" --mark-root "$work" --units '' report "$work/report.html" --title "Objekt Nordstraße 7 — Квартиры 1–10"
chrome() {
    chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync --user-data-dir="$work/profile" "$@" 2>>"$work/chromium.log"
}
chrome --no-pdf-header-footer --print-to-pdf="$work/report.pdf" "file://$work/report.html"
chrome --window-size=1280,900 --screenshot="$work/report.png" "file://$work/report.html"
[ -s "$work/report.pdf" ] && [ -s "$work/report.png" ] || { cat "$work/chromium.log"; echo "Chromium drew nothing" >&2; exit 1; }
if [ -n "${KAVLO_REPORT_PICTURE:-}" ]; then cp "$work/report.png" "$KAVLO_REPORT_PICTURE"; cp "$work/report.pdf" "$KAVLO_REPORT_PICTURE.pdf"; fi

fail() {
    echo "$1" >&2
    exit 1
}
size=$(pdfinfo "$work/report.pdf" | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p')
width=${size%% *}
# A4 across: 297 mm is 842 points.
[ "${width%%.*}" -eq 841 ] || [ "${width%%.*}" -eq 842 ] || fail "the page is $size points, not A4 across"
pdftotext -layout "$work/report.pdf" "$work/report.txt"
for n in 01 02 03 04 05 06 07 08 09 10; do
    tr -d ' \n' <"$work/report.txt" | grep -q "CLX-2403-0000000000000$n" || fail "unit $n is not in the printed report"
done
for word in Гостиная 客厅主机 Łódź Nordstraße; do
    tr -d ' \n' <"$work/report.txt" | grep -q "$word" || fail "$word is not printed in its own letters"
done
# Every word of every page lies within the page's width.
pdftotext -bbox "$work/report.pdf" "$work/report.bbox.html"
widest=$(grep -o 'xMax="[0-9.]*"' "$work/report.bbox.html" | tr -dc '0-9.\n' | sort -n | tail -1)
awk -v x="$widest" -v w="$width" 'BEGIN { exit !(x <= w - 20) }' || fail "a word reaches $widest of a page $width wide"
