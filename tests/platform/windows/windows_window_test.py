#!/usr/bin/env python3
"""The Windows window under Wine, on the virtual screen in DISPLAY, next to the Linux build's:

  windows_window_test.py session DEMO LINUX_DEMO    the scripted session sends the same batches
  windows_window_test.py layout DEMO LINUX_DEMO DIR every tab shows every control in its place,
                                                    with the same caption; pictures left in DIR
  windows_window_test.py language DEMO LINUX_DEMO   the choice is kept in the registry, and the
                                                    next start takes it from there
  windows_window_test.py instance PROGRAM PROBE     a second copy leaves one window and brings it
                                                    back when it was minimised, and WM_CLOSE ends
                                                    the window as a close does
  windows_window_test.py captions CHECK             every caption fits, in Wine's fonts
  windows_window_test.py setup SETUP                the setup program installs silently, the
                                                    installed program runs (the window as a GUI
                                                    program, the commands as a console one that a
                                                    prompt waits for), and the uninstaller leaves
                                                    nothing behind
  windows_window_test.py update SETUP PROBE         a second setup updates where the first
                                                    installed, closing a running copy; one that
                                                    stays (silent or interactive) or an older
                                                    version changes nothing
  windows_window_test.py uninstall SETUP PROBE      the uninstaller closes a running copy; one
                                                    that stays keeps the program and its entry

WINE and WINEPREFIX come from the environment. Without DISPLAY the test is skipped (77). Wine
runs with its menu builder off and, for the setup program's tests, with a home of the test's
own, which must stay empty: nothing is written outside the test's folders.
"""
import contextlib
import os
import pathlib
import re
import shutil
import struct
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


def wine_environment():
    """Wine in the build's prefix alone, without its menu builder, which would put menu entries
    and icons for what a setup program installs into the user's home."""
    return dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="winemenubuilder.exe=d")


def wine(*arguments, timeout=300, **options):
    return subprocess.run([WINE, *arguments], env=wine_environment(), timeout=timeout,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **options)


def start(*arguments, env=None, **options):
    return subprocess.Popen([WINE, *arguments], env=env or wine_environment(), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, **options)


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


def instance(program, probe):
    wine("taskkill", "/f", "/im", os.path.basename(program))  # a copy left from before

    def second_copy(first):
        second = wine(program, timeout=60)
        require(second.returncode == 0, f"the second copy ended with {second.returncode}")
        time.sleep(2)  # a window of the second copy would show by now
        require(len(windows_titled()) == 1, f"{len(windows_titled())} windows after the second copy")
        require(first.poll() is None, "the first copy ended when the second started")
        # Minimised, the window comes back at the next start.
        succeeded(wine(probe, "minimise", timeout=60), "minimising the window")
        require(wine(probe, "restored", timeout=60).returncode != 0, "the window did not go to the task bar")
        require(wine(program, timeout=60).returncode == 0, "the third copy did not end with 0")
        require(wait_for(lambda: wine(probe, "restored", timeout=60).returncode == 0, 60),
                "a second start left the window minimised")
        require(first.poll() is None, "the first copy ended when the third started")

    status = show_and_close(program, second_copy)
    require(status == 0, f"the window ended with {status} on WM_CLOSE")
    require(not windows_titled(), "a window is left after WM_CLOSE")
    print("a second copy left one window and brought it back from the task bar, and WM_CLOSE ended it with 0")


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
    first = start(program)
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


INSTALLED_FOLDER = ("Program Files", "KAVLO RX 4")
MENU_ENTRY = ("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "KAVLO RX 4.lnk")
# The setup's message boxes, and its window followed by the page's name, in German.
GERMAN_SETUP_TITLE = "Installation von KAVLO RX 4"


def unix_path(windows):
    """Where a path below C: of the prefix lies on this machine."""
    return drive_c().joinpath(*windows.split("\\")[1:])


@contextlib.contextmanager
def own_home():
    """A home of the test's own for every Wine program it starts; it must stay empty."""
    saved = {name: os.environ.get(name) for name in ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME")}
    with tempfile.TemporaryDirectory() as home:
        os.environ["HOME"] = home
        for name in saved:
            if name != "HOME":
                os.environ.pop(name, None)
        try:
            yield
            written = sorted(str(path.relative_to(home)) for path in pathlib.Path(home).rglob("*"))
            require(not written, f"written into the home: {', '.join(written)}")
        finally:
            for name, value in saved.items():
                if value is None:
                    os.environ.pop(name, None)
                else:
                    os.environ[name] = value


def subsystem(path):
    """The subsystem field of a program file: 2 for a GUI program, 3 for a console one."""
    data = pathlib.Path(path).read_bytes()
    header = struct.unpack_from("<I", data, 0x3C)[0]
    require(data[header:header + 4] == b"PE\0\0", f"{path} is no Windows program")
    return struct.unpack_from("<H", data, header + 24 + 68)[0]


def run_line(line):
    """Runs a command line exactly as written and gives its exit status. The setup program takes a
    folder after /D= or _?= unquoted, blanks and all, which only a batch file passes on as it is."""
    with tempfile.TemporaryDirectory() as work:
        batch = pathlib.Path(work) / "run.bat"
        batch.write_text(f"{line}\r\nexit /b %errorlevel%\r\n")
        return wine("cmd", "/c", windows_path(batch)).returncode


def uninstall_in_place(folder):
    """Runs the uninstaller silently where it is installed and gives its exit status (otherwise it
    goes on from a copy of itself and its own process ends at once with 0)."""
    return run_line(f'"{folder}\\uninstall.exe" /S _?={folder}')


def uninstall_everything():
    """Leaves the prefix without the program, whatever an earlier test left."""
    entry = registry_values(UNINSTALL_KEY)
    if entry and entry.get("InstallLocation"):
        wine("taskkill", "/f", "/im", "kavlo-rx4.exe")
        uninstall_in_place(entry["InstallLocation"])
        shutil.rmtree(unix_path(entry["InstallLocation"]), ignore_errors=True)
    wine("reg", "delete", UNINSTALL_KEY, "/f")
    wine("reg", "delete", PRODUCT_KEY, "/f")


def install(setup_program, *options, expect=0):
    status = run_line(" ".join([f'"{windows_path(setup_program)}"', "/S", *options]))
    require(status == expect, f"setup /S {' '.join(options)} ended with {status}, not {expect}")


# Appended to an installed program file, which still runs: gone once a setup has put its own there.
MARK = b"old program file"


def mark_old(folder):
    for name in ("kavlo-rx4.exe", "kavlo-rx4.com"):
        with open(folder / name, "ab") as file:
            file.write(MARK)


def marked_old(folder):
    return [name for name in ("kavlo-rx4.exe", "kavlo-rx4.com") if (folder / name).read_bytes().endswith(MARK)]


def setup(setup_program):
    uninstall_everything()
    before = files_of_the_prefix()
    with own_home():
        install(setup_program)
        installed = drive_c().joinpath(*INSTALLED_FOLDER)
        for file in ["kavlo-rx4.exe", "kavlo-rx4.com", "uninstall.exe", "THIRD-PARTY.txt", "command-line-json.txt"]:
            require((installed / file).is_file(), f"{file} was not installed into Program Files")
        require(drive_c().joinpath(*MENU_ENTRY).is_file(), "no Start-menu entry")
        entry = registry_values(UNINSTALL_KEY) or {}
        for name, data in [("DisplayName", "KAVLO RX 4"), ("DisplayVersion", "1.0.0.1"), ("Publisher", "KAVLO"),
                           ("InstallLocation", INSTALLED),
                           ("QuietUninstallString", f'"{INSTALLED}\\uninstall.exe" /S')]:
            require(entry.get(name) == data,
                    f"the installed programs' entry has {name} {entry.get(name)!r}, not {data!r}")

        # No console for the window, one for the commands, which a prompt finds first and waits
        # for; "kavlo-rx4" alone starts the window and leaves the prompt free.
        require(subsystem(installed / "kavlo-rx4.exe") == 2, "the window's program is no GUI program")
        require(subsystem(installed / "kavlo-rx4.com") == 3, "the commands' program is no console program")
        prompt = wine("cmd", "/c", "kavlo-rx4 --version > version.txt & type version.txt", cwd=installed)
        require(prompt.stdout.decode(errors="replace").strip() == "kavlo-rx4 1.0.0.1",
                f"the prompt did not wait for the commands: {prompt.stdout!r}")
        with start("cmd", "/c", "kavlo-rx4 & echo prompt free > free.txt", cwd=installed) as prompt:
            try:
                require(wait_for(lambda: len(windows_titled()) == 1, 120), "kavlo-rx4 in a prompt opened no window")
                require(wait_for(lambda: (installed / "free.txt").exists(), 60), "the prompt waited for the window")
                require(prompt.wait(timeout=60) == 0, "the prompt ended with an error")
            finally:
                wine("taskkill", "/im", "kavlo-rx4.exe", timeout=60)
                require(wait_for(lambda: not windows_titled(), 60), "the window did not close")
        for made in ("version.txt", "free.txt"):
            (installed / made).unlink()

        # The window, which keeps a language choice.
        require(show_and_close(f"{INSTALLED}\\kavlo-rx4.exe") == 0, "the installed window did not end with 0")
        require(registry_values(USER_KEY) is not None, "the window kept no language choice")

        # The uninstaller goes on from a copy of itself in the temporary folder: wait for its end.
        wine(f"{INSTALLED}\\uninstall.exe", "/S")
        require(wait_for(lambda: not installed.exists() and registry_values(UNINSTALL_KEY) is None, 120),
                "the uninstaller did not remove the program and its entry")
    left = sorted(files_of_the_prefix() - before)
    require(not left, f"the uninstaller left behind: {', '.join(left)}")
    require(registry_values(PRODUCT_KEY) is None, "the uninstaller left the language choice in the registry")
    print("installed silently with a GUI window and console commands, ran, uninstalled with nothing left, "
          "nothing written into the home")


@contextlib.contextmanager
def copy_that_stays(probe):
    """A running copy that does not end when asked: it holds the program's mark, without a window."""
    holder = start(probe, "hold", "")
    try:
        require(wait_for(lambda: wine(probe, "take", timeout=60).returncode == 11, 60), "the probe took no mark")
        yield holder
    finally:
        holder.kill()
        holder.wait()


def press(key, window):
    """Presses a key in a window of the setup, as the user would."""
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "--window", window, key], check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


def setup_windows():
    done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{GERMAN_SETUP_TITLE}"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done.stdout.decode().split()


def window_name(window):
    done = subprocess.run(["xdotool", "getwindowname", window], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done.stdout.decode(errors="replace").strip()


def update(setup_program, probe):
    uninstall_everything()
    with own_home():
        # A first install into a folder of the user's choice; the next finds it without /D=.
        chosen = r"C:\Kavlo Test"
        folder = unix_path(chosen)
        install(setup_program, f"/D={chosen}")
        install(setup_program)
        require(not drive_c().joinpath(*INSTALLED_FOLDER).exists(), "the second setup installed into Program Files")
        require((registry_values(UNINSTALL_KEY) or {}).get("InstallLocation") == chosen,
                "the entry does not name the first folder")

        # A running window is closed as the user would close it, and the files are replaced.
        mark_old(folder)
        window = start(f"{chosen}\\kavlo-rx4.exe")
        require(wait_for(lambda: len(windows_titled()) == 1, 120), "the installed window did not show")
        install(setup_program)
        require(window.wait(timeout=60) == 0, "the running window did not end with 0 when the setup closed it")
        require(not marked_old(folder), f"the update left the old {', '.join(marked_old(folder))}")

        # A copy that stays: /S ends with 2 and changes nothing.
        mark_old(folder)
        with copy_that_stays(probe):
            install(setup_program, expect=2)
            require(marked_old(folder) == ["kavlo-rx4.exe", "kavlo-rx4.com"], "the setup changed files of a running copy")

            # Interactive: Retry and Cancel; Retry once the copy has ended goes on. The setup speaks
            # the language the user chose in the program rather than Windows' own.
            succeeded(wine("reg", "add", USER_KEY, "/v", LANGUAGE_VALUE, "/t", "REG_DWORD", "/d", str(GERMAN), "/f"),
                      "reg add")
            interactive = start(windows_path(setup_program), env=dict(wine_environment(), LANG="en_US.UTF-8"))
            require(wait_for(lambda: len(setup_windows()) == 1, 120), "the setup's window did not show in German")
            main_window = setup_windows()[0]
            press("Return", main_window)  # Install, in the folder found
            require(wait_for(lambda: len(setup_windows()) == 2, 120), "no Retry/Cancel question for the running copy")
            require(marked_old(folder) == ["kavlo-rx4.exe", "kavlo-rx4.com"], "files were changed before the question")
        question = [window for window in setup_windows() if window != main_window][0]
        press("Return", question)  # Retry
        require(wait_for(lambda: not marked_old(folder), 120), "Retry did not install once the copy had ended")
        require(wait_for(lambda: len(setup_windows()) == 1, 60), "the question stayed")
        require(wait_for(lambda: window_name(main_window) == f"{GERMAN_SETUP_TITLE}: Fertig", 120),
                "the setup did not complete")
        press("Return", main_window)  # Close
        require(interactive.wait(timeout=120) == 0, "the interactive setup did not end with 0")

        # An older version does not go over a newer one, unless forced.
        succeeded(wine("reg", "add", UNINSTALL_KEY, "/v", "DisplayVersion", "/d", "9.0.0.0", "/f"), "reg add")
        mark_old(folder)
        install(setup_program, expect=2)
        require((registry_values(UNINSTALL_KEY) or {}).get("DisplayVersion") == "9.0.0.0"
                and marked_old(folder), "an older version was installed over a newer one")
        install(setup_program, "/DOWNGRADE")
        require((registry_values(UNINSTALL_KEY) or {}).get("DisplayVersion") == "1.0.0.1"
                and not marked_old(folder), "/DOWNGRADE did not install the older version")
        uninstall_everything()
    print("updates in the folder of the first install, closing a running window; a copy that stays, or an "
          "older version, changes nothing (silent: exit code 2; interactive: Retry went on)")


def uninstall(setup_program, probe):
    uninstall_everything()
    with own_home():
        install(setup_program)
        installed = drive_c().joinpath(*INSTALLED_FOLDER)
        with copy_that_stays(probe):
            status = uninstall_in_place(INSTALLED)
            require(status == 2, f"the uninstaller ended with {status} beside a running copy")
            require((installed / "kavlo-rx4.exe").is_file() and (installed / "kavlo-rx4.com").is_file(),
                    "the uninstaller removed files of a running copy")
            require(registry_values(UNINSTALL_KEY) is not None and drive_c().joinpath(*MENU_ENTRY).is_file(),
                    "the entry went while the program stayed")
        # A running window is closed, and everything goes.
        window = start(f"{INSTALLED}\\kavlo-rx4.exe")
        require(wait_for(lambda: len(windows_titled()) == 1, 120), "the installed window did not show")
        status = uninstall_in_place(INSTALLED)
        require(status == 0, f"the uninstaller ended with {status}")
        require(window.wait(timeout=60) == 0, "the running window did not end with 0 when the uninstaller closed it")
        require(not (installed / "kavlo-rx4.exe").exists() and registry_values(UNINSTALL_KEY) is None
                and not drive_c().joinpath(*MENU_ENTRY).exists(), "the uninstaller left the program or its entry")
        shutil.rmtree(installed)  # the uninstaller itself, run in place
    print("the uninstaller kept the program and its entry beside a copy that stays (exit code 2), "
          "and closed a running window and removed everything")


def main():
    if not os.environ.get("DISPLAY"):
        print("skipped: no DISPLAY (scripts/windows runs the tests on a virtual screen)")
        return 77
    what, arguments = sys.argv[1], sys.argv[2:]
    {"session": session, "layout": layout, "language": language, "instance": instance, "captions": captions,
     "setup": setup, "update": update, "uninstall": uninstall}[what](*arguments)
    return 0


sys.exit(main())
