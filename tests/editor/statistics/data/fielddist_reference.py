#!/usr/bin/env python3
"""Checks a field distribution page against Python's own count over the native XML export it was
made from. The page is parsed with html5lib (strictly: a parse error fails); for every section
table, every strip picture is decoded with PIL and each pixel column's colour is compared with the
colour Python works out from its own count of occurrences per column (element instances in each
entry, the entry itself included; instances whose attribute has a non-empty value; entries whose
stamp holds a user's ID), and the alphabet ruler's letter widths with Python's. The element rows
must be the structure's element types in order (the two built-in ones left out).
Prints "rows <n>" and one line per difference.
Usage: fielddist_reference.py <export.xml> <page.html> <user>=<id>..."""
import base64
import io
import re
import struct
import sys
import xml.etree.ElementTree as ET

import html5lib
from PIL import Image

NS = '{http://www.w3.org/1999/xhtml}'


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def colour(c, m, base):
    if c == 0:
        return 'ffffff'
    e = int(f32(f32(f32(f32(c) / f32(m)) * 205.0) + 50.0))
    shade = 255 - min(e, 255)
    return '%06x' % (base | shade * 0x010101)


def width_of(n):
    return 1400 if n <= 0 or n > 1400 else max(2, n - 1)


def column(i, n, w):
    span = float(n - 1)
    pos = i / span if span > f32(1e-6) else 0.0
    return int(pos * (w - 1))


def initial(lemma, previous):
    for ch in (lemma or '').upper():
        if 'A' <= ch <= 'Z':
            return ch
    return previous


def text_of(el):
    return ''.join(el.itertext())


def main():
    export, page_path = sys.argv[1], sys.argv[2]
    users = dict(a.split('=') for a in sys.argv[3:])
    text = open(export, encoding='utf-8').read()
    # The structure's element types: the file's DTD less the built-in two and the file format's own
    # element types (the root and the reference records).
    own = ('zedralexicon', 'Database', 'Section', 'reftypegroup', 'reference', 'reflemma', 'refsense')
    elements = [e for e in re.findall(r'<!ELEMENT (\S+)', text) if e not in own]
    # A number attribute holding 0 has no value (0 is no number in the model).
    numbers = set(re.findall(r'<!-- ATTDATA NDATA,[^>]*-->\s*<!ATTLIST (\S+ \S+)', text))
    db = ET.fromstring(text.encode('utf-8')).find('Database')
    sections = db.findall('Section')
    page = open(page_path, encoding='utf-8').read()
    parser = html5lib.HTMLParser(strict=True)
    doc = parser.parse(page)
    tables = [t for t in doc.iter(NS + 'table') if 'solid blue' in (t.get('style') or '')]
    problems = []
    if len(tables) != len(sections):
        problems.append('tables %d sections %d' % (len(tables), len(sections)))
    rows_checked = 0
    for s, (table, section) in enumerate(zip(tables, sections)):
        entries = list(section)
        n = len(entries)
        w = width_of(n)
        cols = [column(i, n, w) for i in range(n)]
        letters = {}
        prev = 'A'
        for e in entries:
            prev = initial(e.get('LemmaSign'), prev)
            letters[prev] = letters.get(prev, 0) + 1
        total = sum(letters.values())
        starts, before = [], 0
        for k in range(26):
            starts.append(int(before / total * w))
            before += letters.get(chr(65 + k), 0)
        widths = {chr(65 + k): (starts[k + 1] if k < 25 else w) - starts[k] for k in range(26)}
        expected_ruler = [(l, widths[l]) for l in map(chr, range(65, 91)) if widths[l]]
        element, attr, seen = None, None, []
        for tr in table.iter(NS + 'tr'):
            tds = [td for td in tr if td.tag == NS + 'td']
            if len(tds) != 2:
                continue
            label = text_of(tds[1])
            if label.strip('\xa0') == '':
                spans = list(tds[0].iter(NS + 'span'))
                if spans:
                    ruler = [(text_of(sp), int(re.search(r';width:(\d+)px', sp.get('style')).group(1))) for sp in spans]
                    if ruler != expected_ruler:
                        problems.append('section %d ruler %s expected %s' % (s, ruler[:5], expected_ruler[:5]))
                continue
            indent = len(label) - len(label.lstrip('\xa0'))
            name = label.lstrip('\xa0')
            counts = [0] * w
            if indent == 0:
                element, attr, base = name, None, 0xFF0000
                seen.append(name)
                for i, e in enumerate(entries):
                    counts[cols[i]] += sum(1 for _ in e.iter(name))
            elif indent == 3:
                attr, base = name, 0x00FF00
                for i, e in enumerate(entries):
                    empty = (None, '', '0') if element + ' ' + name in numbers else (None, '')
                    counts[cols[i]] += sum(1 for x in e.iter(element) if x.get(name) not in empty)
            else:
                base, uid = 0x0000FF, users[name]
                for i, e in enumerate(entries):
                    if e.get(attr) == uid:
                        counts[cols[i]] += 1
            m = max(counts + [1])
            expected = [colour(c, m, base) for c in counts]
            imgs = list(tds[0].iter(NS + 'img'))
            if len(imgs) != 1:
                problems.append('section %d %s: %d pictures' % (s, label, len(imgs)))
                continue
            src = imgs[0].get('src')
            im = Image.open(io.BytesIO(base64.b64decode(src[src.index(',') + 1:]))).convert('RGB')
            if im.size != (w, 16):
                problems.append('section %d %s: size %s' % (s, name, im.size))
                continue
            px = im.load()
            got = ['%02x%02x%02x' % px[x, 0] for x in range(w)]
            if any(px[x, y] != px[x, 0] for x in range(w) for y in range(16)):
                problems.append('section %d %s: rows differ' % (s, name))
            if got != expected:
                bad = [x for x in range(w) if got[x] != expected[x]]
                problems.append('section %d %s/%s: %d columns differ, first %d: %s expected %s (count %d of %d)' %
                                (s, element, name, len(bad), bad[0], got[bad[0]], expected[bad[0]], counts[bad[0]], m))
            rows_checked += 1
        if seen != elements:
            problems.append('section %d element rows %s expected %s' % (s, seen, elements))
    print('rows', rows_checked)
    for p in problems:
        print(p)


if __name__ == '__main__':
    main()
