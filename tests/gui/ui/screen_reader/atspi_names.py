"""Starts the demo window on a virtual screen with the accessibility bridge on and checks through
AT-SPI that every control has a name, as a screen reader would read it. Run inside a private
session bus (private_session.sh)."""

import re
import sys
import time

import pyatspi

from virtual_desktop import Desktop, find_window, walk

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


def labelled_by(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0:
            return relation.getTarget(0).name or ""
    return ""


def reads(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return node.description or ""
    return text.getText(0, text.characterCount)


def main():
    demo = sys.argv[1]
    desktop = Desktop()
    desktop.start_demo(demo, "--language", "1")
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
                # A list names its caption, and is labelled by it too.
                names.add(labelled_by(node))
            if node.getRole() in CONTROL_ROLES:
                controls += 1
                if not name.strip():
                    failures.append("a %s without a name, in %s" % (node.getRoleName(),
                                                                   node.parent.name if node.parent else "?"))
        for name in sorted(EXPECTED - names):
            failures.append("no control named %r" % name)
        # The read-outs the keyboard reaches are read-only fields: what they read is their text,
        # the filter timer's in whole words.
        read_outs = {node.name: reads(node) for node in nodes if node.name in ("Filter timer", "Version")}
        if not re.fullmatch(r"Days \d+, Hours \d+, Minutes \d+, Seconds \d+", read_outs.get("Filter timer", "")):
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
        desktop.close()

if __name__ == "__main__":
    sys.exit(main())
