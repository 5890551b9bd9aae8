"""Asks every text the demo window offers over AT-SPI for every kind of boundary at every offset,
before its start and past its end, as screen readers do when the user moves by character, word or
line: each answer must come within a time limit and lie inside the text. A window that hangs on
one such question stops answering the bus for good. Run inside a private session bus
(private_session.sh)."""

import sys
import time

import pyatspi

from virtual_desktop import Desktop, find_window, walk

BOUNDARIES = {
    "char": pyatspi.TEXT_BOUNDARY_CHAR,
    "word start": pyatspi.TEXT_BOUNDARY_WORD_START,
    "word end": pyatspi.TEXT_BOUNDARY_WORD_END,
    "sentence start": pyatspi.TEXT_BOUNDARY_SENTENCE_START,
    "sentence end": pyatspi.TEXT_BOUNDARY_SENTENCE_END,
    "line start": pyatspi.TEXT_BOUNDARY_LINE_START,
    "line end": pyatspi.TEXT_BOUNDARY_LINE_END,
}
GRANULARITIES = {
    "char": pyatspi.TEXT_GRANULARITY_CHAR,
    "word": pyatspi.TEXT_GRANULARITY_WORD,
    "sentence": pyatspi.TEXT_GRANULARITY_SENTENCE,
    "line": pyatspi.TEXT_GRANULARITY_LINE,
    "paragraph": pyatspi.TEXT_GRANULARITY_PARAGRAPH,
}
# One answer takes a few milliseconds; a window that takes this long is stuck.
ANSWER_LIMIT = 5.0
# Texts with words, gaps and punctuation, put into each field that takes typing.
SAMPLES = ["Home net 5G", "  two  spaces ", "a.b-c, d!", "x"]


class Hung(Exception):
    pass


def timed(what, call, *arguments):
    started = time.time()
    try:
        answer = call(*arguments)
    except NotImplementedError:
        return None
    except Exception as error:  # the bus's timeout, or a refused call
        if time.time() - started >= ANSWER_LIMIT or "imeout" in str(error) or "NoReply" in str(error):
            raise Hung("%s: no answer (%s)" % (what, error))
        return None
    if time.time() - started >= ANSWER_LIMIT:
        raise Hung("%s: answered after %.1f s" % (what, time.time() - started))
    return answer


def sweep(node, where, failures):
    """Every question about node's text; the number asked."""
    text = node.queryText()
    length = text.characterCount
    content = text.getText(0, -1)
    asked = 0
    for offset in range(-2, length + 3):
        for kind, boundary in BOUNDARIES.items():
            for call, method in (("at", text.getTextAtOffset), ("before", text.getTextBeforeOffset),
                                 ("after", text.getTextAfterOffset)):
                what = "%s %r: text %s offset %d by %s" % (where, content, call, offset, kind)
                answer = timed(what, method, offset, boundary)
                asked += 1
                if answer is None:
                    continue
                piece, start, end = answer[0], answer[1], answer[2]
                if piece and not (0 <= start <= end <= length and content[start:end] == piece):
                    failures.append("%s: %r at %d..%d is not the text there" % (what, piece, start, end))
        for kind, granularity in GRANULARITIES.items():
            what = "%s %r: string at offset %d by %s" % (where, content, offset, kind)
            timed(what, text.getStringAtOffset, offset, granularity)
            asked += 1
    return asked


def type_into(node, sample):
    """Puts sample into a field that takes typing; False where it takes none."""
    try:
        editable = node.queryEditableText()
    except NotImplementedError:
        return False
    try:
        return bool(editable.setTextContents(sample))
    except Exception:
        return False


def main():
    demo = sys.argv[1]
    desktop = Desktop()
    desktop.start_demo(demo, "--language", "1")
    try:
        window = find_window(time.time() + 30)
        if window is None:
            print("no window named KAVLO RX 4 on the accessibility bus")
            return 1
        nodes = []
        walk(window, nodes)
        fields = []
        for node in nodes:
            try:
                node.queryText()
            except NotImplementedError:
                continue
            fields.append(node)
        failures = []
        asked = 0
        names = set()
        started = time.time()
        try:
            for node in fields:
                where = "%s %r" % (node.getRoleName(), node.name)
                names.add(node.name)
                asked += sweep(node, where, failures)
                typed = [sample for sample in SAMPLES if type_into(node, sample)]
                for sample in typed:
                    asked += sweep(node, where, failures)
                # What was asked of each text, for whoever reads the test's output.
                print("%s, also with %s" % (where, typed) if typed else where)
        except Hung as hung:
            failures.append(str(hung))
        # The fields that were seen to hang the window must be among those asked.
        for wanted in ("Name of Wi-Fi (1 - 32 bytes)", "MASTER IP address"):
            if wanted not in names:
                failures.append("no text named %r on the bus" % wanted)
        for failure in failures[:20]:
            print(failure)
        print("%d texts, %d questions in %.1f s, %d faults" % (len(fields), asked, time.time() - started,
                                                                 len(failures)))
        return 1 if failures else 0
    finally:
        desktop.close()


if __name__ == "__main__":
    sys.exit(main())
