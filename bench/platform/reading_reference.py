# The reference of the office reading benchmark: the bridge script's own reading, called in a
# Python process that stays connected to LibreOffice (no pipe protocol, no second process).
# usage: reading_reference.py <pipe> <bridge script> <word at the cursor> typed|still; prints
# "ready" once connected, then for each line "<n>" on standard input makes n readings and prints
# "<total_ms> <max_ms>". With "typed" a character is added at the document's end before each
# reading, outside the time measured.
import importlib.util
import sys
import time


def main():
    sys.dont_write_bytecode = True  # no cache beside the shipped script
    pipe, script, word, typed = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "typed"
    spec = importlib.util.spec_from_file_location("officebridge", script)
    bridge = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(bridge)
    office = bridge.Office()
    desktop = office.get_desktop(pipe)
    bridge.read_word(office, desktop)  # the first reading connects and warms up, as the bridge's does
    print("ready", flush=True)
    for line in sys.stdin:
        times = []
        for _ in range(int(line)):
            if typed:
                body = bridge.find_document(desktop, "com.sun.star.text.TextDocument").getText()
                body.insertString(body.getEnd(), ".", False)
            t0 = time.perf_counter()
            answer = bridge.read_word(office, desktop)
            times.append((time.perf_counter() - t0) * 1000)
            if answer.get("word") != word:
                print("wrong reading: %r" % answer, file=sys.stderr)
                sys.exit(1)
        print("%.3f %.3f" % (sum(times), max(times)), flush=True)


if __name__ == "__main__":
    main()
