# Counts the change notifications the office bridge's listeners receive, in the bridge script's
# own code loaded into this process (as the reading benchmark's reference does), while it reads the
# open Writer document, connects again (as after a failed reading) and reads again.
# usage: listenercount.py <pipe> <bridge script> <reconnections>; prints one line: the
# notifications counted for two characters typed one after the other ("first/second") after the
# first reading and after each reconnection and reading, then after a last reconnection with no
# reading ("1/0 1/0 1/0 0/0").
import importlib.util
import os
import sys


def main():
    sys.dont_write_bytecode = True  # no cache beside the shipped script
    pipe, script, reconnections = sys.argv[1], sys.argv[2], int(sys.argv[3])
    spec = importlib.util.spec_from_file_location("officebridge", script)
    bridge = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(bridge)
    calls = []
    modified = bridge.Changes.modified

    def counted(listener, event):
        calls.append(listener)
        modified(listener, event)

    bridge.Changes.modified = counted
    office = bridge.Office()

    def typed():
        """Notifications for each of two characters typed at the document's end: LibreOffice
        makes them before the insertion's call returns."""
        body = bridge.find_document(office.get_desktop(pipe), "com.sun.star.text.TextDocument").getText()
        counts = []
        for _ in range(2):
            del calls[:]
            body.insertString(body.getEnd(), "x", False)
            counts.append(str(len(calls)))
        return "/".join(counts)

    counts = []
    bridge.handle(office, {"op": "word", "pipe": pipe})
    counts.append(typed())
    for _ in range(reconnections):
        office.drop()
        answer = bridge.handle(office, {"op": "word", "pipe": pipe})
        if not answer.get("ok"):
            print("reading failed: %r" % answer, file=sys.stderr)
            sys.exit(1)
        counts.append(typed())
    office.drop()
    counts.append(typed())
    print(" ".join(counts), flush=True)
    # The UNO runtime's threads may still be taking the remote bridges down when the interpreter
    # finalises, and that has ended this process by a signal after the counts were printed: they
    # are all it is run for, so it ends here without the finalisation.
    sys.stderr.flush()
    os._exit(0)


if __name__ == "__main__":
    main()
