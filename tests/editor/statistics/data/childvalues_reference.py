#!/usr/bin/env python3
"""Python's own child values of one element type in a native XML export, for the child-value
census: for every instance, the rendering of its next sibling by the query "text()" ("next-text")
and of its previous sibling with element tags ("prev-tags"), spaces as no-break spaces.
Prints "<kind>\t<value>\t<count>" lines.
Usage: childvalues_reference.py <export.xml> <element name>"""
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

NBSP = '\u00a0'


def siblings(parent):
    """The parent's children as the model holds them: text runs and elements."""
    out = []
    if parent.text:
        out.append(parent.text)
    for c in parent:
        out.append(c)
        if c.tail:
            out.append(c.tail)
    return out


def text_query(node):
    if isinstance(node, str):
        return ''
    return node.text or ''


def with_tags(node):
    if isinstance(node, str):
        return '[text:' + node + ']'
    if len(node):
        raise SystemExit('an instance has a sibling with element children: not modelled here')
    return '<' + node.tag + '>' + escape(node.text or '') + '</' + node.tag + '>'


def main():
    root = ET.parse(sys.argv[1]).getroot()
    name = sys.argv[2]
    counts = {}
    for parent in root.iter():
        nodes = siblings(parent)
        for i, n in enumerate(nodes):
            if isinstance(n, str) or n.tag != name:
                continue
            nxt = text_query(nodes[i + 1]) if i + 1 < len(nodes) else ''
            prev = with_tags(nodes[i - 1]) if i > 0 else ''
            for kind, value in (('next-text', nxt), ('prev-tags', prev)):
                key = (kind, value.replace(' ', NBSP))
                counts[key] = counts.get(key, 0) + 1
    for (kind, value), n in counts.items():
        print('%s\t%s\t%d' % (kind, value, n))


main()
