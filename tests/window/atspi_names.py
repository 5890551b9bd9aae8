"""Starts the demo window on a virtual screen with the accessibility bridge on and checks through
AT-SPI that every control has a name, as a screen reader would read it. Run inside a private
session bus (atspi_names.sh)."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

# Roles of the controls a user works with; each must have a name.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_PAGE_TAB,
}

# Names the English window must offer, read-outs included.
EXPECTED = {
    "Select device", "Receive current parameters", "Restore default parameters", "Language", "Master",
    "Slave", "No Wi-Fi router", "With Wi-Fi router", "Type of security", "New Wi-Fi password (8 - 60 characters)",
    "Show password", "Wi-Fi channel", "Apply/Save", "Wi-Fi", "Fan", "Filter", "Information", "Turn-off delay timer",
    "Humidity sensor", "Reset the filter timer", "S/N", "Name of Wi-Fi (1 - 32 bytes)", "SLAVE number", "Filter timer", "Version", "Wi-Fi connection",
    "Master connection",
}


def start_screen():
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


def find_window(deadline):
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and "kavlo" in (app.name or "").lower():
                for window in app:
                    if window is not None and window.name == "KAVLO RX 4":
                        return window
        time.sleep(0.3)
    return None


def labelled_by(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0:
            return relation.getTarget(0).name or ""
    return ""


def walk(node, found, depth=0):
    if node is None or depth > 40:
        return
    found.append(node)
    for child in node:
        walk(child, found, depth + 1)


def main():
    demo = sys.argv[1]
    screen, display = start_screen()
    # Single-instance marks and settings of its own, beside any other copy on this machine.
    work = tempfile.mkdtemp(prefix="kavlo-atspi-")
    marks = os.path.join(work, "marks")
    os.makedirs(os.path.join(marks, "run", "user", str(os.getuid())), mode=0o700)
    os.makedirs(os.path.join(work, "config"), mode=0o700)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_ACCESSIBILITY="1", XDG_CONFIG_HOME=os.path.join(work, "config"))
    program = subprocess.Popen([demo, "--language", "1", "--mark-root", marks], env=env)
    try:
        window = find_window(time.time() + 30)
        if window is None:
            print("no window named KAVLO RX 4 on the accessibility bus")
            return 1
        time.sleep(1)  # the first device-change event has set the serial number
        nodes = []
        walk(window, nodes)
        failures = []
        names = set()
        controls = 0
        for node in nodes:
            name = node.name or ""
            names.add(name)
            if node.getRole() == pyatspi.ROLE_COMBO_BOX:
                # A list's name is its value; its caption comes as the label it is labelled by.
                name = labelled_by(node)
                names.add(name)
            if node.getRole() in CONTROL_ROLES:
                controls += 1
                if not name.strip():
                    failures.append("a %s without a name, in %s" % (node.getRoleName(),
                                                                   node.parent.name if node.parent else "?"))
        for name in sorted(EXPECTED - names):
            failures.append("no control named %r" % name)
        read_outs = {node.name: node.description for node in nodes if node.name in ("Filter timer", "Version")}
        if not read_outs.get("Filter timer", "").startswith("Days: "):
            failures.append("the filter timer reads %r" % read_outs.get("Filter timer"))
        if not read_outs.get("Version", "").startswith("Version: "):
            failures.append("the version reads %r" % read_outs.get("Version"))
        if controls < 40:
            failures.append("only %d controls on the bus" % controls)
        for failure in failures:
            print(failure)
        print("%d controls read, %d faults" % (controls, len(failures)))
        return 1 if failures else 0
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
        screen.terminate()
        screen.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
