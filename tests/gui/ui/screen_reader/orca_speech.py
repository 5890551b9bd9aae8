"""Orca, the screen reader of GNOME, reads the demo window under a window manager on a virtual screen,
and the keyboard alone goes through it: every page in both roles, each brought in by Receive after
the user had picked the other, both connection types and both models. Every stop of the Tab key
must be spoken with the name and role of the control that has the keyboard; a list also with its
value, a slider with its value as the window shows it, a timer in hours and minutes, a read-out
with what it reads. A changed value is spoken (a slider's with its unit). A question must be read
in full, and the status line spoken as it says what was done. What Orca speaks is taken from its
debug log. Run inside a private session bus (private_session.sh)."""

import fcntl
import json
import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi

from virtual_desktop import Desktop, find_window, walk

# Orca as it starts for a new user, but without the echo of every key pressed.
ORCA_SETTINGS = {
    "general": {"enableKeyEcho": False, "enableEchoByCharacter": False, "enableEchoByWord": False},
    "profiles": {"default": {"profile": ["Default", "default"]}},
    "pronunciations": {},
    "keybindings": {},
}

# Where Orca moves its attention: to the control that took the keyboard, by role and name.
LOCUS = re.compile(r"Changing locusOfFocus from .*? to \[[^|\]]*\| ?(.*?)\]\. Notify", re.S)
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: voice=\w+)? ?\[?\{'established'", re.S)

# A stop that takes longer than this to be spoken is silent; Orca turning to a control that took
# the keyboard may take longer on a busy machine.
SPEECH_WAIT = 4.0
ATTENTION_WAIT = 20.0
# Orca starts slowly on a machine busy with a build; it is waited for, not timed.
START_WAIT = 120.0
# Orca speaks a stop in a few lines in quick succession; this much quiet ends them.
SPEECH_QUIET = 0.3
MAX_STOPS = 60
# Orca runs once per user: a second one either ends at once or, told to replace, kills the first.
# Runs of this test on one machine take turns, and never replace an Orca they did not start.
TURN_WAIT = 600.0


class Orca:
    def __init__(self, desktop):
        prefs = os.path.join(desktop.work, "orca")
        os.makedirs(prefs)
        with open(os.path.join(prefs, "user-settings.conf"), "w") as settings:
            json.dump(ORCA_SETTINGS, settings)
        # Orca writes its debug log in large blocks; each line as it comes lets it be followed.
        with open(os.path.join(prefs, "orca-customizations.py"), "w") as customizations:
            customizations.write("import orca.debug\n"
                                 "if orca.debug.debugFile:\n"
                                 "    orca.debug.debugFile.reconfigure(line_buffering=True)\n")
        self.log = os.path.join(desktop.work, "orca.log")
        self.read = 0
        self.turn = take_turn()
        self.desktop = desktop
        self.command = ["orca", "--user-prefs", prefs, "--debug-file", self.log]
        self.process = desktop.start(self.command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def started(self):
        """Waits until Orca says it is on. An Orca that ended before (its bus or the screen was not
        ready on a loaded machine) is started once more."""
        deadline = time.time() + START_WAIT
        again = True
        while time.time() < deadline:
            if any("Screen reader on" in line for line in self.speech(wait=1)):
                return True
            if self.process.poll() is not None and again:
                again = False
                self.process = self.desktop.start(self.command, stdout=subprocess.DEVNULL,
                                                  stderr=subprocess.DEVNULL)
        return False

    def _new_entries(self):
        """What Orca logged since the last look, in order: ("speech", text) and ("locus", name)."""
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                log.seek(self.read)
                chunk = log.read()
        except FileNotFoundError:
            return []
        # Only whole entries: a line Orca is still writing waits for the next look.
        end = chunk.rfind("\n")
        if end < 0:
            return []
        chunk = chunk[:end + 1]
        self.read += len(chunk.encode("utf-8", errors="replace"))
        entries = [(match.start(), "speech", match.group(1)) for match in SPOKEN.finditer(chunk)]
        entries += [(match.start(), "locus", match.group(1)) for match in LOCUS.finditer(chunk)]
        return [(kind, value) for _, kind, value in sorted(entries)]

    def speech(self, wait=SPEECH_WAIT, attention=None):
        """What Orca says from now until it has been quiet for a moment; [] if it says nothing.
        With attention, the name of the control that took the keyboard, only what Orca says once
        it has turned to that control counts, and it may take its time to turn (it may speak of the
        text selected in a field before it speaks the field); a busy machine slows it down."""
        heard = []
        turned = attention is None
        deadline = time.time() + (ATTENTION_WAIT if attention is not None else wait)
        quiet_from = None
        while time.time() < deadline:
            for kind, value in self._new_entries():
                if kind == "locus" and value == attention:
                    turned = True
                elif kind == "speech":
                    heard.append(value)
                    if turned:
                        quiet_from = time.time()
            if quiet_from and time.time() - quiet_from >= SPEECH_QUIET:
                break
            time.sleep(0.05)
        return heard

    def wait_for(self, words, wait=30):
        deadline = time.time() + wait
        while time.time() < deadline:
            if any(words in line for line in self.speech(wait=1)):
                return True
        return False


def take_turn():
    """The machine's Orca lock for this user, held until the test ends; None after TURN_WAIT."""
    turn = open(os.path.join(tempfile.gettempdir(), f"kavlo-orca-{os.getuid()}.lock"), "w")
    deadline = time.time() + TURN_WAIT
    while True:
        try:
            fcntl.flock(turn, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return turn
        except BlockingIOError:
            if time.time() > deadline:
                return None
            time.sleep(1)


def key(desktop, name):
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], env=desktop.env, check=True)


def focused(app):
    """The control that has the keyboard, as the window itself reports it: in the active window (a
    window behind a message box still marks its own control), and the innermost one where a control
    passes the keyboard to another inside it (the tab set to its tabs, a list to its text field)."""
    def find(node, depth=0):
        if node is None or depth > 40:
            return None
        state = node.getState()
        if node.getRole() != pyatspi.ROLE_APPLICATION and not state.contains(pyatspi.STATE_SHOWING):
            return None
        for child in node:
            found = find(child, depth + 1)
            if found:
                return found
        return node if state.contains(pyatspi.STATE_FOCUSED) else None
    # Fresh states, not the ones the bus library kept from events that may still be on their way.
    app.clearCache()
    windows = [window for window in app if window is not None]
    windows.sort(key=lambda window: not window.getState().contains(pyatspi.STATE_ACTIVE))
    for window in windows:
        found = find(window)
        if found:
            return found
    return None


def describe(node):
    return "%s %r" % (node.getRoleName(), node.name) if node else "nothing"


class Walk:
    def __init__(self, desktop, orca, app):
        self.desktop = desktop
        self.orca = orca
        self.app = app
        self.failures = []
        self.stops = 0
        # The control the last key checked left the keyboard on; None once another key was pressed.
        self.last = None

    def key(self, name):
        self.last = None
        key(self.desktop, name)

    def press(self, name, where):
        """Presses a key and checks what Orca says about the control that has the keyboard then."""
        before = self.last if self.last is not None else focused(self.app)
        key(self.desktop, name)
        node = focused(self.app)
        # The window takes a moment to move the keyboard; an arrow key may leave it where it was.
        deadline = time.time() + 1.0
        while node == before and time.time() < deadline:
            time.sleep(0.05)
            node = focused(self.app)
        speech = self.orca.speech(attention=node.name if node is not None and node != before else None)
        # On a busy machine the bus may still report the control the keyboard left; once Orca has
        # spoken, the window's word on where the keyboard is has settled.
        settled = focused(self.app)
        if settled is not None and settled != node and settled != before:
            node = settled
        self.check(node, speech, "%s, %s" % (where, name))
        self.heard = speech
        # Every stop as it was heard, for whoever reads the test's output.
        print("%s, %s: %s -> %r" % (where, name, describe(node), " ".join(speech)))
        self.last = node
        return node

    def check(self, node, speech, where):
        self.stops += 1
        said = " ".join(speech)
        fault = None
        if node is None:
            fault = "nothing has the keyboard"
        elif not speech:
            fault = "silent"
        else:
            name = node.name or ""
            # The text field of a list that takes typing is spoken as the list.
            roles = {node.getRoleName()}
            if node.parent is not None and node.parent.getRole() == pyatspi.ROLE_COMBO_BOX:
                roles.add(node.parent.getRoleName())
            if not name.strip():
                fault = "the control has no name"
            elif name not in said:
                fault = "its name %r is not spoken" % name
            elif not any(role in said for role in roles):
                fault = "its role %r is not spoken" % node.getRoleName()
            else:
                fault = self.value_fault(node, said)
        if fault:
            self.failures.append("%s: %s at %s; Orca said %r" % (where, fault, describe(node), said))

    @staticmethod
    def value_fault(node, said):
        role = node.getRole()
        # An address field is read whole, not as the number the keyboard is in.
        if role == pyatspi.ROLE_TEXT:
            text = node.queryText()
            value = text.getText(0, text.characterCount)
            if re.fullmatch(r"\d{1,3}(\.\d{1,3}){3}", value) and value not in said:
                return "its address %r is not spoken whole" % value
        if role in (pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON):
            # A list says the item it shows; a timer its hours and minutes.
            try:
                text = node.queryText()
                value = text.getText(0, text.characterCount)
            except NotImplementedError:
                return "it offers no value to speak"
            if value and value not in said:
                return "its value %r is not spoken" % value
        if role == pyatspi.ROLE_TEXT and not node.getState().contains(pyatspi.STATE_EDITABLE):
            # A read-out that the keyboard reaches says what it reads.
            text = node.queryText()
            value = text.getText(0, text.characterCount)
            # The filter timer counts on while it is spoken: any count, in the same words.
            shape = re.sub(r"\d+", r"\\d+", re.escape(value))
            if not value or not re.search(shape, said):
                return "what it reads, %r, is not spoken" % value
        if role == pyatspi.ROLE_SLIDER:
            # The number and unit of the read-out beside it, not the slider's position.
            value = node.queryValue()
            number = "%d" % round(value.currentValue)
            unit = node.description or ""
            if not re.search(r"\b%s\b" % re.escape(number), said) or unit not in said:
                return "its value %s %s is not spoken" % (number, unit)
        return None

    def changed(self, name, value, where, unit=""):
        """A key that changes the value of the control that has the keyboard: the new value is
        spoken, with its unit where it has one."""
        self.key(name)
        heard = self.orca.speech()
        deadline = time.time() + SPEECH_WAIT
        # The unit may come a moment after the number.
        while unit and not any(unit in line for line in heard) and time.time() < deadline:
            heard += self.orca.speech(wait=1)
        said = " ".join(heard)
        print("%s, %s: %r" % (where, name, said))
        if not re.search(r"\b%s\b" % re.escape(value), said) or unit not in said:
            self.failures.append("%s: the new value %r %r is not spoken; Orca said %r" % (where, value, unit, said))

    def until_focused(self, wanted, where, wait=10.0):
        """Waits for the keyboard to come to the control wanted (a box that opens takes a moment)."""
        deadline = time.time() + wait
        while time.time() < deadline:
            node = focused(self.app)
            if node is not None and wanted(node):
                self.orca.speech()
                return node
            time.sleep(0.1)
        self.failures.append("%s: the keyboard did not come to the control looked for (%s)"
                             % (where, describe(focused(self.app))))
        raise RuntimeError("lost")

    def announced(self, text, where, wait=30.0):
        """A notice the window shows is spoken whole, wherever the keyboard is."""
        heard = []
        deadline = time.time() + wait
        while time.time() < deadline:
            heard += self.orca.speech(wait=1)
            if any(text in line for line in heard):
                print("%s: %r" % (where, " ".join(heard)))
                return
        self.failures.append("%s: %r is not spoken; Orca said %r" % (where, text, " ".join(heard)))

    def until(self, wanted, where):
        """Tabs on until the keyboard is on the control wanted (a test of the node)."""
        for _ in range(MAX_STOPS):
            node = self.press("Tab", where)
            if node is not None and wanted(node):
                return node
        self.failures.append("%s: Tab never reached the control looked for" % where)
        raise RuntimeError("lost")

    def round_trip(self, where):
        """Every stop of the Tab key, from the tabs round to the tabs."""
        self.until(is_tabs, where)

    def page_round(self, where):
        """Every stop of the open page, from the tabs on to the first stop above the tabs (the
        role), then back to the page's last stop and on to the next page's tabs: the stops above
        the tabs are the same on every page."""
        self.until(lambda node: node.getRole() == pyatspi.ROLE_RADIO_BUTTON and node.name in ("Master", "Slave"),
                   where)
        self.key("shift+Tab")
        self.until_focused(lambda node: node.getRole() != pyatspi.ROLE_RADIO_BUTTON or node.name not in ("Master", "Slave"),
                           "%s, back on the page" % where)
        self.key("ctrl+Tab")
        self.until_focused(is_tabs, "%s, on to the next page" % where)

    def every_page(self, where):
        """Every stop of every page, from the tabs of the Wi-Fi page round to them; the stops above
        the tabs once, with the Wi-Fi page."""
        self.until(is_tabs, "%s, on to the tabs" % where)
        self.round_trip("%s, Wi-Fi" % where)
        self.press("ctrl+Tab", "%s, on to the Fan page" % where)
        for page in ("Fan", "Filter", "Information"):
            self.page_round("%s, %s" % (where, page))

    def receive(self, number, where):
        """Receive, from the keyboard: the status line says so, whatever has the keyboard."""
        self.until(named(pyatspi.ROLE_PUSH_BUTTON, "Receive current parameters"), "%s, on to Receive" % where)
        self.key("space")
        self.announced("Received the settings of unit %d." % number, "%s, Receive" % where)

    def choose(self, choice, arrow, where):
        """Tabs to a radio group at the button choice and picks the other one with an arrow key."""
        self.until(named(pyatspi.ROLE_RADIO_BUTTON, choice), "%s, on to %s" % (where, choice))
        self.press(arrow, "%s, away from %s" % (where, choice))

    def message_box(self, where):
        """A box opened by the key just pressed: all its text and its button are spoken."""
        speech = self.orca.speech()
        said = " ".join(speech)
        boxes = [window for window in self.app
                 if window is not None and window.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT)
                 and window.getState().contains(pyatspi.STATE_SHOWING)]
        if not boxes:
            self.failures.append("%s: no message box opened" % where)
            return
        nodes = []
        walk(boxes[0], nodes)
        texts = [node.name for node in nodes if node.getRole() == pyatspi.ROLE_LABEL and node.name]
        if not texts:
            self.failures.append("%s: the message box has no text on the bus" % where)
        # Orca speaks the lines of a text with the spaces it lays them out with.
        flat = " ".join(said.split())
        for text in texts:
            if " ".join(text.split()) not in flat:
                self.failures.append("%s: the message %r is not read; Orca said %r" % (where, text, said))
        button = focused(self.app)
        # On a busy machine Orca may still be on its way to the button when the text has been read.
        if button is not None and button.name and button.name not in said:
            speech += self.orca.speech(attention=button.name)
            said = " ".join(speech)
        if button is None or button.getRole() != pyatspi.ROLE_PUSH_BUTTON or button.name not in said:
            self.failures.append("%s: the box's button is not spoken (%s); Orca said %r"
                                 % (where, describe(button), said))


def is_tabs(node):
    return node.getRole() in (pyatspi.ROLE_PAGE_TAB_LIST, pyatspi.ROLE_PAGE_TAB)


def named(role, name):
    return lambda node: node.getRole() == role and node.name == name


def main():
    demo = sys.argv[1]
    desktop = Desktop()
    try:
        desktop.start(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        orca = Orca(desktop)
        if not orca.started():
            print("Orca did not start" if orca.turn else "Orca did not start: another test kept it")
            return 1
        desktop.start_demo(demo, "--language", "1", "--units", "calyx,duo")
        window = find_window(time.time() + 30)
        if window is None:
            print("no window named KAVLO RX 4 on the accessibility bus")
            return 1
        app = window.getApplication()
        if not orca.wait_for("KAVLO RX 4"):
            print("Orca did not speak the window")
            return 1
        orca.speech()
        walk = Walk(desktop, orca, app)
        button = pyatspi.ROLE_PUSH_BUTTON
        began = time.time()

        # The user picks the slave role; Receive brings the unit's own master role back, and every
        # page is read as the unit has it.
        walk.choose("Master", "Down", "Calyx")
        walk.receive(1, "Calyx")
        walk.every_page("Calyx, master without router as received")

        # Changed values are spoken as the controls show them.
        walk.until(named(pyatspi.ROLE_COMBO_BOX, "Wi-Fi channel"), "Wi-Fi, on to the channel")
        walk.changed("Down", "12", "Wi-Fi, the next channel")
        walk.press("ctrl+Tab", "to the Fan tab")
        walk.until(named(pyatspi.ROLE_SLIDER, "Humidity sensor"), "Fan, on to the humidity threshold")
        walk.changed("Right", "75", "Fan, raising the humidity threshold", unit="75 %RH")
        walk.until(named(pyatspi.ROLE_SPIN_BUTTON, "Night mode timer"), "Fan, on to the night timer")
        walk.changed("Up", "01", "Fan, an hour more of night mode")

        # The second unit, a Calyx DUO, is made a slave with a router; the user then picks the
        # master role, and Receive brings the slave's role back.
        walk.until(named(pyatspi.ROLE_COMBO_BOX, "Select device"), "Fan, on to the device list")
        walk.changed("Down", "2. KAVLO RX 4", "Fan, choosing the Calyx DUO")
        walk.until(is_tabs, "Fan, back to the tabs")
        for page in ("Filter", "Information", "Wi-Fi"):
            walk.press("ctrl+Tab", "on to the %s tab" % page)
        walk.choose("Master", "Down", "Calyx DUO")
        walk.choose("No Wi-Fi router", "Down", "Calyx DUO")
        walk.until(named(pyatspi.ROLE_TEXT, "Name of Wi-Fi (1 - 32 bytes)"), "Calyx DUO, on to the network name")
        walk.last = None
        subprocess.run(["xdotool", "type", "--delay", "20", "Attic"], env=desktop.env, check=True)
        walk.until(named(button, "Apply/Save"), "Calyx DUO, on to Apply/Save")
        # Its settings were never received: a question first, read in full, on No; Yes writes.
        walk.key("space")
        walk.message_box("Calyx DUO, Apply/Save asks first")
        walk.until_focused(named(button, "No"), "Calyx DUO, the question starts on No")
        walk.press("shift+Tab", "Calyx DUO, on to Yes")
        walk.key("space")
        walk.announced("The Wi-Fi settings were written to the unit and read back unchanged.",
                       "Calyx DUO, Apply/Save answered Yes")
        walk.choose("Slave", "Up", "Calyx DUO")
        walk.receive(2, "Calyx DUO")
        walk.every_page("Calyx DUO, slave with router as received")
        # An address field is one stop read whole; leaving it, the next stop is spoken without a
        # word of the number it left.
        walk.until(named(pyatspi.ROLE_TEXT, "MASTER IP address"), "Calyx DUO, on to the master address")
        walk.press("Tab", "Calyx DUO, leaving the master address")
        if any("unselected" in said for said in walk.heard):
            walk.failures.append("Calyx DUO, leaving the master address: Orca said %r" % " ".join(walk.heard))

        # A question before the factory settings come back: read in full, No is the button that
        # has the keyboard, and Enter answers it.
        walk.key("alt+p")
        walk.message_box("Restore default parameters asks first")
        asked = focused(app)
        if asked is None or asked.name != "No":
            walk.failures.append("the question does not start on No (%s)" % describe(asked))
        walk.key("Return")
        # Answered Yes, the factory settings come back, and the status line that says so is spoken
        # while the keyboard is elsewhere.
        walk.key("alt+p")
        walk.until_focused(named(button, "No"), "Restore default parameters asks again")
        walk.press("shift+Tab", "Restore default parameters, on to Yes")
        walk.key("space")
        walk.announced("The unit's factory settings were restored; the window shows them.",
                       "Restore default parameters answered Yes")

        for failure in walk.failures:
            print(failure)
        print("%d stops heard in %.0f s, %d faults" % (walk.stops, time.time() - began, len(walk.failures)))
        return 1 if walk.failures else 0
    except RuntimeError:
        for failure in walk.failures:
            print(failure)
        return 1
    finally:
        desktop.close()


if __name__ == "__main__":
    sys.exit(main())
