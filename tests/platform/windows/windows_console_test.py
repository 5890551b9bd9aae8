#!/usr/bin/env python3
"""Commands in a real Wine console, in English, Russian and Chinese locales, with Cyrillic and
Chinese names and file names: what the console shows and what reaches the unit.

  windows_console_test.py WINE PREFIX LOCALES DEMO PROGRAM

A command runs twice in each locale: once on a pseudo-terminal, where Wine gives it a console,
and once with its output to a pipe. The pipe gets the program's UTF-8 bytes as they are, so they
are what the console must show. The simulated units' trace shows the bytes the unit got.
"""
import fcntl
import os
import pathlib
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

WINE, PREFIX, LOCALES, DEMO, PROGRAM = sys.argv[1:6]

# Locale, the text a scan shows while it waits (text 560 of the program's table).
LOCALE_CASES = [
    ("en_US", "Please wait..."),
    ("ru_RU", "Пожалуйста, подождите..."),
    ("zh_CN", "请稍候..."),
]
NAMES = ["Дача", "客厅"]

# Cursor and colour sequences Wine's console sends to the terminal around what it writes.
CURSOR_FORWARD = re.compile(r"\x1b\[(\d*)C")
ESCAPES = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07")


def make_locale(name):
    """Wine takes the console's character set from the C library's locale: made here, not
    installed, as a build machine may have none but C."""
    folder = pathlib.Path(LOCALES) / f"{name}.UTF-8"
    if not folder.exists():
        pathlib.Path(LOCALES).mkdir(parents=True, exist_ok=True)
        subprocess.run(["localedef", "-i", name, "-f", "UTF-8", str(folder)], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not (folder / "LC_CTYPE").exists():
            sys.exit(f"could not make the locale {name}.UTF-8 with localedef")


def environment(locale):
    env = dict(os.environ)
    env.update(WINEPREFIX=PREFIX, WINEDEBUG="-all", WINEDLLOVERRIDES="winemenubuilder.exe=d", LOCPATH=LOCALES,
               LANG=f"{locale}.UTF-8", LC_ALL=f"{locale}.UTF-8")
    return env


# Wine's client losing its server while a process starts, before the program runs (thread 0).
LOST_SERVER = "wine client error:0:"


def on_console(command, locale, cwd):
    for _ in range(3):
        shown, written, status = on_console_once(command, locale, cwd)
        if LOST_SERVER not in written:
            break
        print("Wine lost its server as the program started; starting it again", flush=True)
    return shown, written, status


def on_console_once(command, locale, cwd):
    """What a console on a terminal shows of the command at its end, what was written to it on
    the way (a line that a carriage return started again included), and the exit status."""
    master, slave = pty.openpty()
    # Wide enough that no line of ours is wrapped by the console.
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 250, 0, 0))
    process = subprocess.Popen([WINE] + command, stdin=slave, stdout=slave, stderr=slave,
                               env=environment(locale), cwd=cwd, close_fds=True)
    os.close(slave)
    shown = b""
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 1)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal closed with the last process on it
                break
            if not chunk:
                break
            shown += chunk
        elif process.poll() is not None:
            break
    os.close(master)
    status = process.wait(timeout=60)
    text = shown.decode("utf-8", errors="replace")
    # Wine's console moves the cursor over a blank instead of writing it.
    text = CURSOR_FORWARD.sub(lambda match: " " * int(match.group(1) or 1), text)
    # What stays on each line: a carriage return starts it again.
    written = ESCAPES.sub("", text)
    shown_lines = (line.rstrip("\r").rsplit("\r", 1)[-1] for line in written.split("\n"))
    return "\n".join(shown_lines), written, status


def on_pipe(command, locale, cwd):
    for _ in range(3):
        done = subprocess.run([WINE] + command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, env=environment(locale), cwd=cwd, timeout=120)
        if LOST_SERVER.encode() not in done.stdout:
            break
        print("Wine lost its server as the program started; starting it again", flush=True)
    # A pipe gets the text as a Windows file does, with CR LF at the ends of lines.
    return done.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n"), done.returncode


def lines(text):
    return [line for line in text.split("\n") if line.strip()]


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


def same_on_console(command, locale, cwd, label):
    """Runs the command both ways; every line the program wrote must show on the console as is."""
    piped, piped_status = on_pipe(command, locale, cwd)
    shown, written, shown_status = on_console(command, locale, cwd)
    check(piped_status == shown_status, f"{label}: status {shown_status} on the console, {piped_status} on a pipe")
    for line in lines(piped):
        check(line in shown.split("\n"), f"{label}: the console does not show {line!r}; it shows {shown!r}")
    return piped, written, shown_status


def main():
    work = pathlib.Path(tempfile.mkdtemp(prefix="console-"))
    # The demo's marks of its own, apart from the program's, which "list" takes.
    marks = ["--mark-root", "marks"]
    (work / "marks").mkdir()
    try:
        for locale, waiting in LOCALE_CASES:
            make_locale(locale)
            for name in NAMES:
                label = f"{locale} {name}"
                file = f"{name}.json"
                trace = work / "trace.txt"
                # A file named in the user's characters is written, under that name.
                piped, written, status = same_on_console(
                    [DEMO, *marks, "backup", file, "--unit", "1", "--force"], locale, work, f"{label} backup")
                check(status == 0, f"{label}: backup ended with {status}")
                check(file in piped, f"{label}: backup does not name {file}: {piped!r}")
                check((work / file).is_file(), f"{label}: no file {file} was written")
                # ... and read again, and the name in a setting reaches the unit as UTF-8.
                trace.unlink(missing_ok=True)
                piped, written, status = same_on_console(
                    [DEMO, *marks, "--trace", "trace.txt", "apply", file, "--unit", "1", "--set", f"wifi_name={name}"],
                    locale, work, f"{label} apply")
                check(status == 0, f"{label}: apply ended with {status}: {written!r}")
                wire = " ".join(f"{b:02x}" for b in name.encode("utf-8"))
                sent = trace.read_text() if trace.exists() else ""
                check(wire in sent, f"{label}: the unit did not get the name as UTF-8 ({wire})")
                # A file that is not there: the message on the standard error names it.
                piped, written, status = same_on_console(
                    [DEMO, *marks, "apply", f"нет-{file}", "--unit", "1"], locale, work, f"{label} missing file")
                check(status != 0 and f"нет-{file}" in piped, f"{label}: no message naming the missing file: {piped!r}")
            # The program itself, on the system's HID devices, where Wine has none: its message
            # in the user's language.
            same_on_console([PROGRAM, "list"], locale, work, f"{locale} list")
            # A scan tells the user to wait, on a console only, in the user's language.
            piped, written, _ = same_on_console([DEMO, *marks, "scan", "--unit", "1"], locale, work, f"{locale} scan")
            check(waiting in written, f"{locale} scan: the console does not show {waiting!r}: {written!r}")
            check(waiting not in piped, f"{locale} scan: the wait text went to a pipe")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("every command showed its text on the console as written, and the unit got UTF-8")
    return 0


sys.exit(main())
