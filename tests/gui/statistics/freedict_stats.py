#!/usr/bin/env python3
"""The statistics window check's side in Python.
verbs <in.xml> <out.xml>: marks the first sense of each headword of the first section that ends in
  "-en" (a Dutch infinitive) with the part of speech "verb" (the item ID the sample's list gives it).
check <export.xml> <filters.txt> <stats.txt>: the entry-list lengths of the filter links and every
  line of the saved statistics file, against Python's own count of the native XML export."""
import collections
import re
import sys
import xml.etree.ElementTree as ET


def verbs(src, dst):
    with open(src, encoding='utf-8') as f:
        text = f.read()
    verb = re.search(r'<dtdlist id="\d+" name="Part of speech">.*?<dtdlistitem id="(\d+)" name="verb"/>', text).group(1)
    start = text.index('<Section ')
    end = text.index('</Section>', start)
    # Dutch infinitives end in "-en": the first sense of such a headword is marked as a verb.
    first = re.sub(r'(<Lemma id="\d+" LemmaSign="[^"]*en"[^>]*><Sense id="\d+")',
                   lambda m: m.group(1) + ' POS="%s"' % verb, text[start:end])
    with open(dst, 'w', encoding='utf-8') as f:
        f.write(text[:start] + first + text[end:])


def check(export, filters, saved):
    with open(export, encoding='utf-8') as f:
        text = f.read()
    defaults = {}
    for el, attr, default in re.findall(r'<!ATTLIST (\S+) (\S+) \S+ "([^"]*)">', text):
        defaults[(el, attr)] = default
    root = ET.fromstring(text.encode('utf-8'))
    db = root.find('Database')
    sections = db.findall('Section')
    lemmas = list(sections[0])
    ok = True

    def nchildren(el):
        return len(list(el)) + (1 if el.text and el.text.strip() else 0)

    for line in open(filters, encoding='utf-8'):
        href, count = line.rstrip('\n').split('\t')
        m = re.match(r'zedra://FILTER_LIST:(\d+),(\d+)/', href)
        if m:
            want = sum(1 for l in lemmas if any(s.get('POS') == m.group(2) for s in l.iter('Sense')))
        elif href.startswith('zedra://FILTER_CHILD_NUM:4,0,2,-2/'):
            want = sum(1 for l in lemmas if nchildren(l) < 2)
        elif href.startswith('zedra://FILTER_CHILD:5,8/'):
            want = sum(1 for l in lemmas if any(s.find('TE') is not None for s in l.iter('Sense')))
        elif href.startswith('zedra://FILTER_SIBLING_PATTERN_ADJACENT:') and href.endswith(',8,0,8/'):
            # an equivalent right after another equivalent
            want = sum(1 for l in lemmas
                       if any(a.tag == 'TE' and b.tag == 'TE' and not (a.tail or '').strip()
                              for p in l.iter() for a, b in zip(list(p), list(p)[1:])))
        else:
            print('unknown link', href)
            ok = False
            continue
        print('%s: the list shows %s, Python counts %d' % (href, count, want))
        ok = ok and int(count) == want and want > 0

    elements = collections.Counter()
    attributes = collections.Counter()
    for s in sections:
        for el in s.iter():
            if el is s:
                continue
            elements[el.tag] += 1
            for name, value in el.attrib.items():
                if name == 'id' or value == '' or value == defaults.get((el.tag, name)):
                    continue
                attributes[(el.tag, name)] += 1
    lines = [l.rstrip('\n') for l in open(saved, encoding='utf-8')]
    seen = 0
    for l in lines:
        parts = l.split('\t')
        if '::' in parts[0]:
            el, attr = parts[0].split('::', 1)
            want = '%d\t%d' % (attributes[(el, attr)], elements[el])
            got = '\t'.join(parts[1:])
        else:
            want, got = str(elements[parts[0]]), parts[1]
            seen += 1
        if got != want:
            print('%s: the file says %s, Python counts %s' % (parts[0], got, want))
            ok = False
    for tag, n in elements.items():
        if not any(l.split('\t')[0] == tag for l in lines):
            print('%s (%d) is missing from the file' % (tag, n))
            ok = False
    print('%d lines of the saved file checked (%d element lines)' % (len(lines), seen))
    return ok


if __name__ == '__main__':
    if sys.argv[1] == 'verbs':
        verbs(sys.argv[2], sys.argv[3])
    else:
        sys.exit(0 if check(sys.argv[2], sys.argv[3], sys.argv[4]) else 1)
