#!/usr/bin/env python3
"""The statistics counts of a native XML export, taken by Python's own walk: attribute values per
section, characters of the text, entity references, child/parent pairs per section and the
neighbourhood of every element type. One tab-separated line per count.
Usage: census_reference.py <export.xml> <out.tsv>"""
import collections
import re
import sys
import unicodedata
import xml.etree.ElementTree as ET

ENTITY = re.compile(r'&[^&; ]+;')


def main():
    path, out = sys.argv[1], sys.argv[2]
    with open(path, encoding='utf-8') as f:
        text = f.read()
    pcdata = set(re.findall(r'<!ELEMENT (\S+) \(#PCDATA', text))
    root = ET.fromstring(text.encode('utf-8'))
    db = root.find('Database')
    counts = collections.Counter()

    def children(el):
        """The node sequence of an element as the document holds it: text nodes only where the
        element type allows text."""
        nodes = []
        if el.tag in pcdata and el.text:
            nodes.append(('#text', el.text))
        for c in el:
            nodes.append((c.tag, c))
            if el.tag in pcdata and c.tail:
                nodes.append(('#text', c.tail))
        return nodes

    def walk_pairs(el, parent, column):
        counts[('P', str(column), el.tag, parent)] += 1
        for name, node in children(el):
            if name == '#text':
                counts[('P', str(column), '#text', el.tag)] += 1
            else:
                walk_pairs(node, el.tag, column)

    sections = db.findall('Section')
    if len(sections) >= 2:
        for i, s in enumerate(sections):
            walk_pairs(s, 'Database', i)
    walk_pairs(db, '*', len(sections))

    chars = collections.Counter()
    for i, s in enumerate(sections):
        for el in s.iter():
            if el.tag not in ('Section', 'Database'):
                for k, v in el.attrib.items():
                    if k != 'id' and v and v != '0':
                        counts[('A', str(i), el.tag + '::' + k)] += 1
    for el in db.iter():
        for k, v in el.attrib.items():
            for m in ENTITY.findall(v):
                counts[('N', m[1:-1])] += 1
        for name, node in children(el):
            if name == '#text':
                chars.update(node)
                for m in ENTITY.findall(node):
                    counts[('N', m[1:-1])] += 1
        # The neighbourhood of each element type, seen from its parent.
        nodes = children(el)
        names = [n for n, _ in nodes]
        for c, name in enumerate(names):
            if name == '#text':
                continue
            counts[('D', name, 'L', names[c - 1] if c > 0 else '*')] += 1
            if c + 1 < len(names):
                counts[('D', name, 'R', names[c + 1])] += 1
            if c + 2 < len(names):
                counts[('D', name, 'R2', names[c + 2])] += 1
        for e in set(n for n in names if n != '#text'):
            for n in names:
                if n != e:
                    counts[('D', e, 'S', n)] += 1
        for n in names:
            counts[('D', el.tag, 'C', n)] += 1
        for c in el:
            counts[('D', c.tag, 'P', el.tag)] += 1
    counts[('D', 'Database', 'P', '*')] += 1
    with open(out, 'w', encoding='utf-8') as f:
        for key, n in counts.items():
            f.write('\t'.join(key) + '\t%d\n' % n)
        for ch, n in chars.items():
            f.write('C\t%d\t%d\t%s\n' % (ord(ch), n, unicodedata.name(ch, '')))


if __name__ == '__main__':
    main()
