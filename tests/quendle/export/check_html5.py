#!/usr/bin/env python3
"""Exports the sample dictionary to HTML in its three forms and reads the result with a real
HTML5 parser (html5lib, strict: any parse error fails). Checks that every headword of the
sample file (counted from the file's own text) is there with its translation equivalents in
order, and that the hostile entry's texts and links came out inert."""
import glob
import html
import os
import re
import shutil
import subprocess
import urllib.parse
import sys
import unicodedata

import html5lib

NS = "{http://www.w3.org/1999/xhtml}"
SAFE_SCHEMES = ("http", "https", "mailto")


def sample_entries(sample):
    text = open(sample, encoding="utf-8").read()
    out = []
    for m in re.finditer(r'<Lemma [^>]*LemmaSign="([^"]*)" HomNum="(\d+)" Incomplete="(\d)"[^>]*>', text):
        body = text[m.end():text.find("</Lemma>", m.end())]
        tes = [html.unescape(t) for t in re.findall(r"<TE[^>]*>([^<]*)</TE>", body)]
        out.append((html.unescape(m.group(1)), tes))
    return out


def parse(path):
    with open(path, "rb") as f:
        data = f.read()
    return html5lib.HTMLParser(strict=True, namespaceHTMLElements=True).parse(data)


def scheme(url):
    clean = "".join(c for c in url if ord(c) > 0x20 and c != "\x7f")
    end = min([i for i in (clean.find(":"), clean.find("/"), clean.find("?"), clean.find("#")) if i >= 0] or [-1])
    if end < 0 or clean[end] != ":":
        return ""
    return clean[:end].lower()


def check_inert(tree, where):
    for el in tree.iter():
        tag = el.tag.replace(NS, "") if isinstance(el.tag, str) else ""
        assert tag not in ("script", "iframe", "object", "embed"), f"{where}: <{tag}> element"
        for name, value in el.attrib.items():
            assert not name.lower().startswith("on"), f"{where}: event attribute {name}"
            if name in ("href", "src"):
                s = scheme(value)
                assert s == "" or s in SAFE_SCHEMES, f"{where}: unsafe {name}={value!r}"


def text_of(el):
    return "".join(el.itertext())


def main():
    tool, sample, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    entries = sample_entries(sample)
    assert len(entries) > 300, len(entries)
    added = ["\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac", "\u043a\u043d\u0438\u0433\u0430", "\u4e2d\u6587",
             "\u0643\u062a\u0627\u0628", "\u05e9\u05dc\u05d5\u05dd", "\U0001d518\U0001d52b\U0001d526",
             '<script>alert("x")</script>']

    # One file.
    one = os.path.join(work, "one.html")
    subprocess.run([tool, sample, "html", one], check=True)
    tree = parse(one)
    check_inert(tree, "one.html")
    divs = {}
    for div in tree.iter(NS + "div"):
        if div.get("class") == "zEntry":
            divs.setdefault(text_of(div), div)
    texts = list(divs.keys())
    assert len(texts) == len(entries) + len(added), (len(texts), len(entries) + len(added))
    for lemma, tes in entries:
        matches = [t for t in texts if t.startswith(lemma)]
        assert matches, f"headword {lemma!r} missing"
        # The translation equivalents in their order inside one entry with this headword.
        ok = False
        for t in matches:
            pos, found = 0, True
            for te in tes:
                i = t.find(te, pos)
                if i < 0:
                    found = False
                    break
                pos = i + len(te)
            ok = ok or found
        assert ok, f"senses of {lemma!r} missing or out of order"
    for word in added:
        assert any(t.startswith(word) for t in texts), f"added headword {word!r} missing"
    hostile = [t for t in texts if t.startswith('<script>alert("x")</script>')][0]
    assert 'Say "hi" & \'bye\' <b onclick="x()">bold</b> <a href="zedra://DELETE_ALL">click</a>' in hostile
    assert "javascript:alert(1)" in hostile and "file:///etc/passwd" in hostile
    hrefs = [a.get("href") for a in tree.iter(NS + "a") if a.get("href")]
    assert "https://example.org/?a=1&b=\"2\"" in hrefs and "notes/page.html" in hrefs, hrefs[:5]
    assert not any(h.startswith("zedra:") for h in hrefs)
    # Cross-references link to anchors that exist.
    ids = {el.get("id") for el in tree.iter() if el.get("id")}
    internal = [h for h in hrefs if h.startswith("#")]
    assert len(internal) > 20 and all(h[1:] in ids for h in internal)

    # One file per alphabetic section.
    letter = os.path.join(work, "letter", "dict.html")
    os.makedirs(os.path.dirname(letter))
    subprocess.run([tool, sample, "html-letter", letter], check=True)
    pages = glob.glob(os.path.join(work, "letter", "*.html"))
    assert len(pages) > 10, pages
    alltext = ""
    for page in pages:
        t = parse(page)
        check_inert(t, page)
        alltext += text_of(t)
    for lemma, _ in entries:
        assert lemma in alltext, lemma

    # One file per entry, with the index.
    per = os.path.join(work, "entry", "dict.html")
    os.makedirs(os.path.dirname(per))
    subprocess.run([tool, sample, "html-entry", per], check=True)
    files = glob.glob(os.path.join(work, "entry", "dict_files", "*.html"))
    assert len(files) == len(entries) + len(added), (len(files), len(entries) + len(added))
    index = parse(per)
    check_inert(index, per)
    links = [a.get("href") for a in index.iter(NS + "a")]
    # Hrefs are percent-encoded file names: a browser decodes them to find the file.
    assert len(links) == len(files) and all(
        os.path.exists(os.path.join(work, "entry", urllib.parse.unquote(h))) for h in links)
    for f in files:
        check_inert(parse(f), f)
    print(f"ok: {len(entries)} sample entries, {len(pages)} letter pages, {len(files)} entry pages")


if __name__ == "__main__":
    main()
