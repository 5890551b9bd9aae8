"""A virtual screen and the demo window on it, with the accessibility bridge on, for the tests that
read the window over AT-SPI. Run inside a private session bus."""

import os
import shutil
import subprocess
import tempfile
import time

import pyatspi


def start_screen():
    """Starts Xvfb on the first free display; gives the process and the display name."""
    read, write = os.pipe()
    screen = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read)
    return screen, ":" + number.decode().strip()


class Desktop:
    """The screen, a folder of the run's own and the environment programs started on the screen get."""

    def __init__(self):
        self.screen, self.display = start_screen()
        self.work = tempfile.mkdtemp(prefix="kavlo-desktop-")
        # Single-instance marks, settings and a home of its own, beside any other copy on this machine.
        self.marks = os.path.join(self.work, "marks")
        os.makedirs(os.path.join(self.marks, "run", "user", str(os.getuid())), mode=0o700)
        os.makedirs(os.path.join(self.work, "config"), mode=0o700)
        os.makedirs(os.path.join(self.work, "home"), mode=0o700)
        # The speech server that a screen reader starts puts its socket here.
        os.makedirs(os.path.join(self.work, "runtime"), mode=0o700)
        self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                        QT_ACCESSIBILITY="1", XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                        HOME=os.path.join(self.work, "home"), XDG_DATA_HOME=os.path.join(self.work, "home", "data"),
                        XDG_RUNTIME_DIR=os.path.join(self.work, "runtime"), LANG="C.UTF-8", LANGUAGE="")
        self.env.pop("LC_ALL", None)
        self.env.pop("LC_MESSAGES", None)
        self.processes = []

    def start(self, command, **options):
        process = subprocess.Popen(command, env=self.env, **options)
        self.processes.append(process)
        return process

    def start_demo(self, demo, *arguments):
        return self.start([demo, "--mark-root", self.marks, *arguments])

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.screen.terminate()
        self.screen.wait()
        if not os.environ.get("KAVLO_KEEP_DESKTOP"):
            shutil.rmtree(self.work, ignore_errors=True)


def find_window(deadline, title="KAVLO RX 4"):
    """The demo's window on the accessibility bus, once it is there."""
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and "kavlo" in (app.name or "").lower():
                for window in app:
                    if window is not None and window.name == title:
                        return window
        time.sleep(0.3)
    return None


def walk(node, found, depth=0):
    if node is None or depth > 40:
        return
    found.append(node)
    for child in node:
        walk(child, found, depth + 1)
