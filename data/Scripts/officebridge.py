# The word-processor and spreadsheet bridge: reads the word and sentence at the cursor of a running
# LibreOffice Writer, the active cell of a running Calc, and inserts text into either. The program
# starts it once (with Debian's /usr/bin/python3) and talks to it one request per line, JSON on
# standard input, one JSON answer per line on standard output.
#
# It never starts LibreOffice: it connects only to a local pipe ("uno:pipe,name=<name>;urp;"),
# never to a socket. Texts are JSON strings and only ever passed to UNO as strings. It listens to
# the Writer document it reads for its first change after each reading, so that while nothing
# changed a reading's positions are measured from the last reading's.
#
# Requests: {"op": "word"|"insert"|"cell"|"cellinsert", "pipe": name, "text": string (inserts)}.
# Answers: {"ok": true, ...} or {"ok": false, "reason": one of "nooffice", "nodocument",
# "notonecell", "badrequest", "failed", "message": detail}.
# The first line written is the greeting: {"ready": true} or {"ready": false, "reason": "nouno"}.
import json
import re
import sys

PIPE_NAME = re.compile(r"^[A-Za-z0-9._-]{1,200}$")


def write(answer):
    sys.stdout.write(json.dumps(answer, ensure_ascii=True) + "\n")
    sys.stdout.flush()


try:
    import uno
    import unohelper
    from com.sun.star.connection import NoConnectException
    from com.sun.star.lang import DisposedException
    from com.sun.star.uno import RuntimeException
    from com.sun.star.util import XModifyListener
except Exception as e:  # no python3-uno, or a Python without it
    write({"ready": False, "reason": "nouno", "message": str(e)})
    sys.exit(3)


class Refused(Exception):
    def __init__(self, reason, message=""):
        Exception.__init__(self, message)
        self.reason = reason
        self.message = message


class Changes(unohelper.Base, XModifyListener):
    """Notes the first change of a Writer document after it started listening, and then stops
    listening: LibreOffice calls it, on a thread of the UNO bridge, before the change's own call
    returns, and every further call would cost each typed character a round trip."""

    def __init__(self, document):
        self.document = document
        self.fired = False  # the document changed (or closed) since this listener was added
        self.listening = True

    def modified(self, event):
        self.fired = True
        self.stop()

    def disposing(self, event):
        self.fired = True
        self.listening = False

    def stop(self):
        if self.listening:
            self.listening = False
            try:
                self.document.removeModifyListener(self)
            except Exception:  # that document is closed, or its LibreOffice ended
                pass


class Office:
    """The connection to one LibreOffice pipe, made on first use and dropped when it fails."""

    def __init__(self):
        self.pipe = None
        self.desktop = None
        self.document = None  # the Writer document last read, and its view cursor
        self.view = None
        self.text = None  # the text the view cursor was last in, and a text cursor of it
        self.cursor = None
        self.listener = None  # the Changes added to self.document at the last reading
        # A cursor kept at the last sentence start measured in self.text, and its distance from the
        # text's start; good while the document has not changed since.
        self.anchor = None
        self.anchor_offset = -1
        self.resolver = uno.getComponentContext().ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", uno.getComponentContext())

    def get_desktop(self, pipe):
        if self.desktop is not None and self.pipe == pipe:
            return self.desktop
        self.desktop = None
        try:
            ctx = self.resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            self.desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        except NoConnectException as e:
            raise Refused("nooffice", str(e.Message))
        self.pipe = pipe
        return self.desktop

    def drop(self):
        self.forget_document()
        self.desktop = None
        self.pipe = None

    def forget_document(self):
        """Stops listening to the document last read and lets go of it and its cursors. A listener
        left registered would still be called, over the connection it was registered through,
        beside the one of the next reading."""
        if self.listener is not None:
            self.listener.stop()
        self.listener = None
        self.document = None
        self.view = None
        self.text = None
        self.cursor = None
        self.anchor = None

    def view_cursor(self, doc):
        """The document's view cursor, kept while the same document is read (it follows the
        cursor; asking the controller again costs two round trips per reading)."""
        if self.document is None or self.document != doc:
            self.forget_document()
            self.view = doc.getCurrentController().getViewCursor()
            self.document = doc
        return self.view

    def changed(self):
        """True when self.document may have changed since the last call (the first call, or its
        listener was called). The document is listened to again from here on, so a change made
        after this call is seen by the next one."""
        if self.listener is not None and not self.listener.fired:
            return False
        listener = Changes(self.document)
        self.document.addModifyListener(listener)
        self.listener = listener
        return True

    def text_cursor(self, view):
        """A text cursor at the start of the view's selection, with the text it belongs to (the
        body, or the table cell or frame the view is in). The cursor is kept and moved between
        readings: making one and asking the view for its text returns two new objects, each far
        dearer than a plain call."""
        if self.cursor is not None:
            try:
                self.cursor.gotoRange(view, False)
                self.cursor.collapseToStart()
                return self.cursor
            except DisposedException:
                raise
            except RuntimeException:  # the view is in another text now
                pass
        self.cursor = None
        self.anchor = None
        self.text = view.getText()
        self.cursor = self.text.createTextCursorByRange(view)
        self.cursor.collapseToStart()
        return self.cursor

    def offset(self, c):
        """Characters from the start of self.text to the collapsed cursor `c`, which is moved; the
        anchor then stands there. Measuring from the text's start brings all the text before `c`
        over the pipe, so while the document is unchanged the distance is measured from the
        anchor instead. The anchor is let go until it stands where its offset says, so a call
        that fails halfway leaves none."""
        text = self.text
        anchor, self.anchor = self.anchor, None
        if not self.changed() and anchor is not None:
            c.gotoRange(anchor, True)
            distance = len(c.getString())
            if distance == 0:
                self.anchor = anchor
                return self.anchor_offset
            before = text.compareRegionStarts(c, anchor) > 0  # `c` stood before the anchor
            offset = self.anchor_offset - distance if before else self.anchor_offset + distance
            anchor.gotoRange(c, False)
            if before:
                anchor.collapseToStart()
            else:
                anchor.collapseToEnd()
        else:
            c.gotoStart(True)
            offset = len(c.getString())
            if anchor is None:
                anchor = text.createTextCursorByRange(c)
            else:
                anchor.gotoRange(c, False)
            anchor.collapseToEnd()
        self.anchor, self.anchor_offset = anchor, offset
        return offset


def find_document(desktop, service):
    """The desktop's current component when it is of the service, else the last such document of
    its component list (hidden documents are never current)."""
    current = desktop.getCurrentComponent()
    if current is not None and current.supportsService(service):
        return current
    found = None
    components = desktop.getComponents().createEnumeration()
    while components.hasMoreElements():
        c = components.nextElement()
        if c.supportsService(service):
            found = c
    if found is None:
        raise Refused("nodocument")
    return found


def letters(word):
    """The word without the punctuation LibreOffice's word bounds keep at its ends ("dog." -> "dog")."""
    start, end = 0, len(word)
    while start < end and not word[start].isalnum():
        start += 1
    while end > start and not word[end - 1].isalnum():
        end -= 1
    return word[start:end]


def word_at(c):
    """The word that holds the collapsed cursor `c` or starts there; "" when it stands after a word
    or between words. Moves `c`."""
    if c.isStartOfWord():
        c.gotoEndOfWord(True)
        return letters(c.getString())
    if c.isEndOfWord():
        return ""
    if not c.gotoStartOfWord(True):
        return ""
    back = len(c.getString())  # from the word's start to the cursor
    c.collapseToStart()
    c.gotoEndOfWord(True)
    word = c.getString()
    if len(word) < back:  # that word ends before the cursor
        return ""
    return letters(word)


def read_word(office, desktop):
    """The view's selection; unless that is two or more characters (trimmed), also the word at the
    cursor, the word before it (only when there is none at it) and the sentence around it, with
    positions in characters from the start of the text. Each UNO call is a round trip, so only
    what the reading's rules use is asked, with one text cursor moved about and lengths of the
    texts it selects for positions."""
    doc = find_document(desktop, "com.sun.star.text.TextDocument")
    view = office.view_cursor(doc)
    selection = view.getString()
    answer = {"ok": True, "selection": selection}
    if len(selection.strip()) >= 2:
        return answer
    c = office.text_cursor(view)
    # From the cursor to its sentence's start: behind it, or ahead when the cursor stands in the
    # blanks before the sentence.
    c.gotoStartOfSentence(True)
    between = len(c.getString())
    behind = office.text.compareRegionStarts(c, view) > 0
    if behind:
        c.collapseToStart()
    else:
        c.collapseToEnd()
    c.gotoEndOfSentence(True)
    sentence = c.getString()
    c.collapseToStart()
    start = office.offset(c)
    answer["cursor"] = start + between if behind else start - between
    answer["sentence"] = sentence
    answer["sentencestart"] = start
    answer["sentenceend"] = start + len(sentence)
    c.gotoRange(view, False)
    c.collapseToStart()
    answer["word"] = word_at(c)
    answer["before"] = ""
    if not answer["word"] and answer["cursor"] > 0:
        c.gotoRange(view, False)
        c.collapseToStart()
        c.goLeft(1, False)
        answer["before"] = word_at(c)
    return answer


def insert_word(desktop, value):
    doc = find_document(desktop, "com.sun.star.text.TextDocument")
    view = doc.getCurrentController().getViewCursor()
    view.getText().insertString(view.getEnd(), value, False)
    return {"ok": True}


def active_cell(desktop):
    doc = find_document(desktop, "com.sun.star.sheet.SpreadsheetDocument")
    selection = doc.getCurrentController().getSelection()
    if selection is None or not selection.supportsService("com.sun.star.sheet.SheetCell"):
        raise Refused("notonecell")
    return selection


def handle(office, request):
    op = request.get("op")
    pipe = request.get("pipe")
    if not isinstance(pipe, str) or not PIPE_NAME.match(pipe):
        raise Refused("badrequest", "pipe name")
    value = request.get("text", "")
    if not isinstance(value, str):
        raise Refused("badrequest", "text")
    if op in ("word", "cell"):
        # A reading may be tried again once on a fresh connection: the one kept may belong to a
        # LibreOffice that was restarted on the same pipe.
        try:
            return run(office, office.get_desktop(pipe), op, value)
        except (DisposedException, RuntimeException):
            office.drop()
    return run(office, office.get_desktop(pipe), op, value)


def run(office, desktop, op, value):
    if op == "word":
        return read_word(office, desktop)
    if op == "insert":
        return insert_word(desktop, value)
    if op == "cell":
        return {"ok": True, "text": active_cell(desktop).getString()}
    if op == "cellinsert":
        active_cell(desktop).setString(value)
        return {"ok": True}
    raise Refused("badrequest", "operation")


def main():
    office = Office()
    write({"ready": True})
    for line in sys.stdin:
        try:
            request = json.loads(line)
            if not isinstance(request, dict):
                raise ValueError("not an object")
        except ValueError as e:
            write({"ok": False, "reason": "badrequest", "message": str(e)})
            continue
        try:
            answer = handle(office, request)
        except Refused as r:
            answer = {"ok": False, "reason": r.reason, "message": r.message}
        except (DisposedException, RuntimeException) as e:
            # LibreOffice ended or its bridge broke: connect again next time.
            office.drop()
            answer = {"ok": False, "reason": "nooffice", "message": str(getattr(e, "Message", e))}
        except Exception as e:
            answer = {"ok": False, "reason": "failed", "message": str(getattr(e, "Message", e))}
        if "id" in request:
            answer["id"] = request["id"]
        write(answer)


if __name__ == "__main__":
    main()
