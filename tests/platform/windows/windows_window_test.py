#!/usr/bin/env python3
"""The Windows window under Wine, on the virtual screen in DISPLAY, next to the Linux build's:

  windows_window_test.py session DEMO LINUX_DEMO    the scripted session sends the same batches
  windows_window_test.py layout DEMO LINUX_DEMO DIR every tab shows every control in its place,
                                                    with the same caption; pictures left in DIR
  windows_window_test.py language DEMO LINUX_DEMO   the choice is kept in the registry, and the
                                                    next start takes it from there
  windows_window_test.py instance PROGRAM           a second copy leaves one window, and WM_CLOSE
                                                    ends the window as a close does
  windows_window_test.py captions CHECK             every caption fits, in Wine's fonts
  windows_window_test.py setup SETUP                the setup program installs silently, the
                                                    installed program runs, and the uninstaller
                                                    leaves nothing behind

WINE and WINEPREFIX come from the environment. Without DISPLAY the test is skipped (77).
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time

WINE = os.environ.get("WINE", "wine")
PRODUCT_KEY = r"HKCU\SOFTWARE\KAVLO RX 4"
USER_KEY = PRODUCT_KEY + r"\User Program"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KAVLO RX 4"
INSTALLED = r"C:\Program Files\KAVLO RX 4"
LANGUAGE_VALUE = "Number of language"
TITLE = "KAVLO RX 4"
ENGLISH, GERMAN = 1, 4  # places in the language list


def windows_path(path):
    """A path of this machine as a Windows program names it: Wine's drive Z: is the root."""
    return "Z:" + str(path).replace("/", "\\")


def wine(*arguments, timeout=300, **options):
    return subprocess.run([WINE, *arguments], env=dict(os.environ, WINEDEBUG="-all"), timeout=timeout,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **options)


def linux(program, *arguments, home, timeout=300):
    """The Linux build on Qt's offscreen screen, with a home of its own for the language choice
    and its single-instance marks in a runtime folder below it."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=str(home), XDG_CONFIG_HOME=str(home / "config"))
    runtime = home / "run" / "user" / str(os.getuid())
    runtime.mkdir(parents=True, exist_ok=True)
    runtime.chmod(0o700)
    return subprocess.run([program, "--mark-root", str(home), *arguments], env=env, timeout=timeout,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def require(condition, message):
    if not condition:
        print("FAIL:", message, flush=True)
        sys.exit(1)


def succeeded(done, what):
    require(done.returncode == 0, f"{what} ended with {done.returncode}:\n{done.stdout.decode(errors='replace')}")


# The once-a-second status requests (link states, and the filter timer while its page shows) come
# with the clock, not with the script: how many fall into a session depends on how fast the
# system runs it, so they are left out of the comparison. A report is "UNIT 01 10 01 CODE ...".
STATUS_READS = re.compile(r"^\d+ 01 10 01 (22|29|26) ")


def scripted_reports(trace):
    return [report for report in trace.read_text().splitlines() if not STATUS_READS.match(report)]


def session(demo, linux_demo):
    with tempfile.TemporaryDirectory() as folder:
        work = pathlib.Path(folder)
        (work / "home").mkdir()
        common = ["--units", "calyx,duo", "--script"]
        succeeded(wine(demo, *common, "--mark-root", "windows-session-marks", "--trace",
                       windows_path(work / "windows.trace"), cwd=work), "the Windows demo's session")
        succeeded(linux(linux_demo, *common, "--trace", str(work / "linux.trace"), home=work / "home"),
                  "the Linux demo's session")
        windows = scripted_reports(work / "windows.trace")
        linux_reports = scripted_reports(work / "linux.trace")
        require(len(linux_reports) > 50, f"the Linux session sent only {len(linux_reports)} reports")
        for number, (sent, expected) in enumerate(zip(windows, linux_reports), 1):
            require(sent == expected, f"report {number} differs:\n  Windows {sent}\n  Linux   {expected}")
        require(len(windows) == len(linux_reports),
                f"the Windows session sent {len(windows)} reports, the Linux one {len(linux_reports)}")
        print(f"the same {len(windows)} reports from the window on both systems, status requests aside")


def controls(path):
    """name -> (x, y, width, height, caption) of every control shown."""
    found = {}
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        name, x, y, width, height, *caption = line.split(" ")
        found[name] = (int(x), int(y), int(width), int(height), " ".join(caption))
    return found


def picture(program_run, tab, language, stem, name=str):
    """Runs one build on one tab and gives its controls; the picture is left beside them. name
    turns a path into the program's own spelling of it."""
    done = program_run("--units", "calyx,duo", "--read", "--tab", str(tab), *language,
                       "--screenshot", name(f"{stem}.png"), "--controls", name(f"{stem}.txt"))
    succeeded(done, f"{stem}")
    return controls(f"{stem}.txt")


# The tab bar is as high as a line of its font, and Windows' line is a few pixels higher than
# Linux's: every control on the tab's page moves down by that much, and only those; the keyboard's
# mark, drawn around the current tab, grows by as much as the tab does.
TAB_BAR_SHIFT = 3
FOLLOWS_THE_TAB = {"FocusMark"}
# The filter timer runs on while the page shows, and the two programs take their pictures at
# different moments: its caption is compared without its seconds.
RUNNING_SECONDS = {"Label_Timer_filter": re.compile(r"\d+$")}


def compare(windows, linux_controls, what):
    missing = sorted(set(linux_controls) - set(windows))
    extra = sorted(set(windows) - set(linux_controls))
    require(not missing, f"{what}: not shown on Windows: {', '.join(missing)}")
    require(not extra, f"{what}: shown on Windows only: {', '.join(extra)}")
    shifts = set()
    for name, (x, y, width, height, caption) in sorted(linux_controls.items()):
        wx, wy, wwidth, wheight, wcaption = windows[name]
        shift = wy - y
        slack = TAB_BAR_SHIFT if name in FOLLOWS_THE_TAB else 0
        require(wx == x and 0 <= shift <= TAB_BAR_SHIFT and 0 <= wwidth - width <= slack
                and 0 <= wheight - height <= slack,
                f"{what}: {name} is at {wx},{wy} {wwidth}x{wheight} on Windows, {x},{y} {width}x{height} on Linux")
        if name in RUNNING_SECONDS:
            wcaption, caption = (RUNNING_SECONDS[name].sub("", text) for text in (wcaption, caption))
        require(wcaption == caption, f"{what}: {name} reads {wcaption!r} on Windows, {caption!r} on Linux")
        if name not in FOLLOWS_THE_TAB:
            shifts.add(shift)
    shifts.discard(0)
    require(len(shifts) <= 1, f"{what}: the controls on the page moved by different amounts: {sorted(shifts)} px")


def layout(demo, linux_demo, folder):
    out = pathlib.Path(folder)
    out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as home:
        home = pathlib.Path(home)
        for tab, name in enumerate(["wifi", "fan", "filter", "information"]):
            language = ["--language", str(ENGLISH)]
            windows = picture(lambda *a: wine(demo, "--mark-root", "windows-layout-marks", *a), tab, language,
                              str(out / f"windows-{name}"), windows_path)
            linux_controls = picture(lambda *a: linux(linux_demo, *a, home=home), tab, language,
                                     str(out / f"linux-{name}"))
            compare(windows, linux_controls, f"the {name} tab")
            print(f"the {name} tab: {len(windows)} controls in place, pictures in {out}")


def registry_language():
    value = (registry_values(USER_KEY) or {}).get(LANGUAGE_VALUE)
    return int(value, 16) if value else None


def language(demo, linux_demo):
    wine("reg", "delete", USER_KEY, "/f")
    with tempfile.TemporaryDirectory() as folder:
        work = pathlib.Path(folder)
        # The scripted session picks German, then English, in the list, as a user does.
        succeeded(wine(demo, "--script", "--mark-root", "windows-language-marks", cwd=work), "the demo's session")
        require(registry_language() == ENGLISH,
                f"the registry holds {registry_language()} after English was chosen, not {ENGLISH}")
        # The next start takes the stored choice.
        succeeded(wine("reg", "add", USER_KEY, "/v", LANGUAGE_VALUE, "/t", "REG_DWORD", "/d", str(GERMAN), "/f"),
                  "reg add")
        windows = picture(lambda *a: wine(demo, "--mark-root", "windows-language-marks", *a, cwd=work), 0, [],
                          str(work / "windows"), windows_path)
        (work / "home").mkdir()
        german = picture(lambda *a: linux(linux_demo, *a, home=work / "home"), 0, ["--language", str(GERMAN)],
                         str(work / "linux"))
        compare(windows, german, "the window started with German in the registry")
        print("the language choice is kept in the registry and taken from there at the next start")


def windows_titled():
    done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    return done.stdout.split()


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.5)
    return False


def instance(program):
    wine("taskkill", "/f", "/im", os.path.basename(program))  # a copy left from before

    def second_copy(first):
        second = wine(program, timeout=60)
        require(second.returncode == 0, f"the second copy ended with {second.returncode}")
        time.sleep(2)  # a window of the second copy would show by now
        require(len(windows_titled()) == 1, f"{len(windows_titled())} windows after the second copy")
        require(first.poll() is None, "the first copy ended when the second started")

    status = show_and_close(program, second_copy)
    require(status == 0, f"the window ended with {status} on WM_CLOSE")
    require(not windows_titled(), "a window is left after WM_CLOSE")
    print("a second copy left one window, and WM_CLOSE ended the window with 0")


def captions(check):
    done = wine(check)
    print(done.stdout.decode(errors="replace"))
    succeeded(done, "the caption check")


def drive_c():
    return pathlib.Path(os.environ["WINEPREFIX"]) / "drive_c"


def files_of_the_prefix():
    """Every file and folder Windows programs see, but the ones Windows itself keeps changing."""
    found = set()
    for path in drive_c().rglob("*"):
        relative = path.relative_to(drive_c()).as_posix().lower()
        if "/temp/" in relative + "/" or relative.startswith("windows/") or "/appdata/local/microsoft/" in relative:
            continue
        found.add(relative)
    return found


def registry_values(key):
    """name -> data of a key's values, or None when the key is not there."""
    done = wine("reg", "query", key)
    if done.returncode != 0:
        return None
    values = {}
    for line in done.stdout.decode(errors="replace").splitlines():
        # "    NAME    REG_TYPE    DATA": names have single blanks at most.
        parts = re.split(r" {4}", line.strip(), maxsplit=2)
        if len(parts) == 3 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2]
    return values


def show_and_close(program, while_shown=lambda first: None):
    """Starts the window, sees it, and ends it with WM_CLOSE, as Windows does at the end of a
    session (taskkill without /f asks that way); gives its exit status."""
    first = subprocess.Popen([WINE, program], env=dict(os.environ, WINEDEBUG="-all"), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        require(wait_for(lambda: len(windows_titled()) == 1, 120), "the window did not show")
        while_shown(first)
        wine("taskkill", "/im", program.replace("\\", "/").split("/")[-1], timeout=60)
        try:
            return first.wait(timeout=60)
        except subprocess.TimeoutExpired:
            require(False, "WM_CLOSE did not end the window")
    finally:
        if first.poll() is None:
            first.kill()


def setup(setup_program):
    wine("reg", "delete", PRODUCT_KEY, "/f")
    require(registry_values(UNINSTALL_KEY) is None, "the program is installed already")
    before = files_of_the_prefix()
    succeeded(wine(windows_path(setup_program), "/S"), "the silent install")
    installed = drive_c() / "Program Files" / "KAVLO RX 4"
    for file in ["kavlo-rx4.exe", "uninstall.exe", "THIRD-PARTY.txt"]:
        require((installed / file).is_file(), f"{file} was not installed into Program Files")
    menu = drive_c() / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "KAVLO RX 4.lnk"
    require(menu.is_file(), "no Start-menu entry")
    entry = registry_values(UNINSTALL_KEY) or {}
    for name, data in [("DisplayName", "KAVLO RX 4"), ("DisplayVersion", "1.0.0.1"), ("Publisher", "KAVLO"),
                       ("QuietUninstallString", f'"{INSTALLED}\\uninstall.exe" /S')]:
        require(entry.get(name) == data, f"the installed programs' entry has {name} {entry.get(name)!r}, not {data!r}")

    # The installed program runs: a command, and the window, which keeps a language choice.
    version = wine(f"{INSTALLED}\\kavlo-rx4.exe", "--version")
    require(version.stdout.decode(errors="replace").strip() == "kavlo-rx4 1.0.0.1",
            f"the installed program says {version.stdout!r}")
    require(show_and_close(f"{INSTALLED}\\kavlo-rx4.exe") == 0, "the installed window did not end with 0")
    require(registry_values(USER_KEY) is not None, "the window kept no language choice")

    # The uninstaller goes on from a copy of itself in the temporary folder: wait for its end.
    wine(f"{INSTALLED}\\uninstall.exe", "/S")
    require(wait_for(lambda: not installed.exists() and registry_values(UNINSTALL_KEY) is None, 120),
            "the uninstaller did not remove the program and its entry")
    left = sorted(files_of_the_prefix() - before)
    require(not left, f"the uninstaller left behind: {', '.join(left)}")
    require(registry_values(PRODUCT_KEY) is None, "the uninstaller left the language choice in the registry")
    print("installed silently into Program Files with a Start-menu entry, ran, uninstalled with nothing left")


def main():
    if not os.environ.get("DISPLAY"):
        print("skipped: no DISPLAY (scripts/windows runs the tests on a virtual screen)")
        return 77
    what, arguments = sys.argv[1], sys.argv[2:]
    {"session": session, "layout": layout, "language": language, "instance": instance, "captions": captions,
     "setup": setup}[what](*arguments)
    return 0


sys.exit(main())
