# The tests' LibreOffice driver: connects to a LibreOffice the test started (its pipe name is the
# first argument), loads documents hidden, places the cursor or the active cell, and reads them
# back. One JSON request per line on standard input, one JSON answer per line on standard output;
# the first line is {"ready": true} once connected (it retries for up to 60 s while LibreOffice
# starts).
import json
import sys
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException


def connect(pipe):
    ctx = uno.getComponentContext()
    resolver = ctx.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", ctx)
    until = time.time() + 60
    while True:
        try:
            remote = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            return remote.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", remote)
        except NoConnectException:
            if time.time() > until:
                raise
            time.sleep(0.05)


def hidden():
    p = PropertyValue()
    p.Name = "Hidden"
    p.Value = True
    return (p,)


def close_all(desktop):
    docs = []
    e = desktop.getComponents().createEnumeration()
    while e.hasMoreElements():
        docs.append(e.nextElement())
    for d in docs:
        d.close(True)


def writer(desktop, r):
    """A new hidden Writer document of r["text"] (paragraphs split at "\n"), the view cursor at
    r["cursor"] with r["select"] characters selected after it."""
    close_all(desktop)
    doc = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, hidden())
    text = doc.getText()
    paragraphs = r["text"].split("\n")
    cursor = text.createTextCursor()
    for i, p in enumerate(paragraphs):
        if i:
            text.insertControlCharacter(cursor, 0, False)  # PARAGRAPH_BREAK
        text.insertString(cursor, p, False)
    place_view(doc, text, r)
    return {"ok": True}


def place_view(doc, text, r):
    """The view cursor r["cursor"] characters from the start of `text` (the body or a table
    cell), with r["select"] characters selected after it."""
    controller = doc.getCurrentController()
    controller.select(text.getStart())
    view = controller.getViewCursor()
    left = r.get("cursor", 0)
    while left > 0:  # goRight takes at most 32767 characters a step
        view.goRight(min(left, 30000), False)
        left -= 30000
    if r.get("select", 0):
        view.goRight(r["select"], True)


def writer_document(desktop):
    e = desktop.getComponents().createEnumeration()
    while e.hasMoreElements():
        d = e.nextElement()
        if d.supportsService("com.sun.star.text.TextDocument"):
            return d
    raise RuntimeError("no Writer document")


def place(desktop, r):
    """Moves the view cursor in the open Writer document's body (see place_view)."""
    doc = writer_document(desktop)
    place_view(doc, doc.getText(), r)
    return {"ok": True}


def insert(desktop, r):
    """Puts r["text"] into the open Writer document's body r["at"] characters from its start (-1:
    at its end), as typing there would, the view cursor left on its character."""
    body = writer_document(desktop).getText()
    at = r.get("at", -1)
    if at < 0:
        body.insertString(body.getEnd(), r["text"], False)
    else:
        c = body.createTextCursor()
        c.gotoStart(False)
        c.goRight(at, False)
        body.insertString(c, r["text"], False)
    return {"ok": True}


def table(desktop, r):
    """Appends a one-cell table of r["text"] to the open Writer document and places the view
    cursor in its cell (see place_view)."""
    doc = writer_document(desktop)
    body = doc.getText()
    t = doc.createInstance("com.sun.star.text.TextTable")
    t.initialize(1, 1)
    body.insertTextContent(body.getEnd(), t, False)
    cell = t.getCellByName("A1")
    cell.setString(r["text"])
    place_view(doc, cell, r)
    return {"ok": True}


def writer_text(desktop):
    e = desktop.getComponents().createEnumeration()
    while e.hasMoreElements():
        d = e.nextElement()
        if d.supportsService("com.sun.star.text.TextDocument"):
            return {"ok": True, "text": d.getText().getString()}
    return {"ok": False}


def calc(desktop, r):
    """A new hidden Calc document with r["cells"] ({"B2": "text"}) and r["active"] selected."""
    close_all(desktop)
    doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, hidden())
    sheet = doc.getSheets().getByIndex(0)
    for name, value in r.get("cells", {}).items():
        sheet.getCellRangeByName(name).setString(value)
    doc.getCurrentController().select(sheet.getCellRangeByName(r["active"]))
    return {"ok": True}


def cell(desktop, r):
    e = desktop.getComponents().createEnumeration()
    while e.hasMoreElements():
        d = e.nextElement()
        if d.supportsService("com.sun.star.sheet.SpreadsheetDocument"):
            c = d.getSheets().getByIndex(0).getCellRangeByName(r["cell"])
            return {"ok": True, "text": c.getString(), "type": c.getType().value}
    return {"ok": False}


def main():
    desktop = connect(sys.argv[1])
    print(json.dumps({"ready": True}), flush=True)
    for line in sys.stdin:
        r = json.loads(line)
        try:
            do = r["do"]
            if do == "writer":
                a = writer(desktop, r)
            elif do == "place":
                a = place(desktop, r)
            elif do == "insert":
                a = insert(desktop, r)
            elif do == "table":
                a = table(desktop, r)
            elif do == "writertext":
                a = writer_text(desktop)
            elif do == "calc":
                a = calc(desktop, r)
            elif do == "cell":
                a = cell(desktop, r)
            elif do == "closeall":
                close_all(desktop)
                a = {"ok": True}
            else:
                a = {"ok": False, "error": "unknown"}
        except Exception as ex:
            a = {"ok": False, "error": str(getattr(ex, "Message", ex))}
        print(json.dumps(a), flush=True)


if __name__ == "__main__":
    main()
