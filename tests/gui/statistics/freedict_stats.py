#!/usr/bin/env python3
"""The statistics window check's side in Python.
verbs <in.xml> <out.xml>: marks the first sense of each headword of the first section that ends in
  "-en" (a Dutch infinitive) with the part of speech "verb" (the item ID the sample's list gives it).
check <export.xml> <filters.txt> <stats.txt>: the entry-list lengths of the filter links and every
  line of the saved statistics file, against Python's own count of the native XML export.
details <export.xml> <tagged.txt> <tagged-details.txt> <tagged-filters.txt>: the equivalents'
  details page over the tagged entries (their positions in the first section) against Python's
  walk of those entries, and the entry-list lengths of its two sibling filter links against
  Python's count over the section.
fields <export.xml> <values.txt> <characters.txt> <uniq.txt>: the Values popup of Sense::Number
  against `LC_ALL=C sort | uniq -c` over xmlstarlet's extraction (uniq.txt), and the Chars popup
  of Lemma::Pronunciation against Python's Counter over the export's pronunciations.
usefilters <export.xml> <usefilters.txt>: the "USE FILTERS" line of the filtered child-values page
  (the first section filtered by a list item, the second not) against Python's count of the entries
  that pass and of all entries.
childparent <export.xml> <childparent.html> <childparent-filters.txt>: the child/parent page of a
  three-section document as the web view held it, parsed by lxml: every row's three section counts
  and total against Python's count of each element and text under each element per section (rows
  of relations that never occur hold zeros), a filter link
  in a section's cell exactly where that section has the pair, the total's link where any has it;
  the entry lists of the third section's and the total's link for senses under entries against
  Python's count of the entries with a sense."""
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


def nodes(p):
    """The child nodes of p as the editor holds them: elements by tag, a text as '#text'."""
    out = ['#text'] if p.text else []
    for c in p:
        out.append(c.tag)
        if c.tail:
            out.append('#text')
    return out


def details(export, tagged, rows, filters):
    root = ET.parse(export).getroot()
    lemmas = list(root.find('Database').findall('Section')[0])
    entries = [lemmas[int(line)] for line in open(tagged, encoding='utf-8') if line.strip()]
    want = collections.Counter()
    for entry in entries:
        for p in entry.iter():
            kids = nodes(p)
            for i, tag in enumerate(kids):
                if tag != 'TE':
                    continue
                want[('parents', p.tag + ' -> TE')] += 1
                if i > 0:
                    want[('left', kids[i - 1] + ',TE')] += 1
                if i + 1 < len(kids):
                    want[('right', 'TE,' + kids[i + 1])] += 1
            if 'TE' in kids:
                for tag in kids:
                    if tag != 'TE' and tag != '#text':
                        want[('siblings', tag)] += 1
        for te in entry.iter('TE'):
            for tag in nodes(te):
                # the page names a text child by the catalogue's word for it
                want[('children', 'TE -> ' + ('Text' if tag == '#text' else tag))] += 1
    got = collections.Counter()
    part = None
    heads = {'(Parents of': 'parents', '(Children)': 'children', '(Occurring Siblings': 'siblings',
             '(Occurring Left-Siblings)': 'left', '(Occurring Right-Siblings)': 'right'}
    for line in open(rows, encoding='utf-8'):
        cells = line.rstrip('\n').split('\t')
        if len(cells) == 1:
            part = next((v for k, v in heads.items() if k in cells[0]), None) if cells[0] else part
            continue
        if part and cells[1].isdigit() and int(cells[1]) > 0:
            got[(part, cells[0])] += int(cells[1])
    ok = True
    known = set(el.tag for el in root.iter()) | {'Text'}
    for key in sorted(set(want) | set(got)):
        if not all(name in known for name in re.split(r' -> |,', key[1])):
            continue  # a text neighbour or none: named by the page's own words
        if want[key] != got[key]:
            print('%s %s: the page shows %d, Python counts %d' % (key[0], key[1], got[key], want[key]))
            ok = False
    checked = sum(1 for k in want if '#text' not in k[1])
    print('%d rows of the tagged entries\' details page checked' % checked)
    ok = ok and checked > 2 and ('siblings', 'Definition') in got
    for line in open(filters, encoding='utf-8'):
        href, count, a, b = line.rstrip('\n').split('\t')
        if href.startswith('zedra://FILTER_SIBLING_PATTERN:'):
            n = sum(1 for l in lemmas if any(set(c.tag for c in p) == {a, b} for p in l.iter()))
        else:
            n = sum(1 for l in lemmas
                    if any(x == a and y == b for p in l.iter() for x, y in zip(nodes(p), nodes(p)[1:])))
        print('%s: the list shows %s, Python counts %d' % (href, count, n))
        ok = ok and int(count) == n and n > 0
    return ok


def fields(export, values, characters, uniq):
    ok = True
    want = collections.Counter()
    for line in open(uniq, encoding='utf-8'):
        if line.strip():
            count, value = line.strip().split(' ', 1)
            want[value] = int(count)
    got = collections.Counter()
    for line in open(values, encoding='utf-8'):
        if line.rstrip('\n'):
            count, value = line.rstrip('\n').split('\t')
            got[value] += int(count)
    if got != want or not want:
        print('values: the popup shows %s, sort | uniq -c counts %s' % (sorted(got.items()), sorted(want.items())))
        ok = False
    else:
        print('INFO: values of Sense::Number: %d distinct, %d in all' % (len(want), sum(want.values())))
    root = ET.parse(export).getroot()
    chars = collections.Counter(c for lemma in root.iter('Lemma') for c in lemma.get('Pronunciation') or '')
    got = collections.Counter()
    rows = open(characters, encoding='utf-8').read().split('\n')
    for line in rows[1:]:
        if line:
            cells = line.split('\t')
            if int(cells[0]) != 0 or cells[1]:
                got[cells[1]] += int(cells[0])
            if len(cells[1]) == 1 and cells[2] != 'x%X' % ord(cells[1]):
                print('characters: %r is shown as %s' % (cells[1], cells[2]))
                ok = False
    if not rows or 'Lemma::Pronunciation' not in rows[0]:
        print('characters: the popup has no label row: %r' % rows[:1])
        ok = False
    if got != chars or not chars:
        print('characters: the popup and Counter differ on %s' %
              sorted(set(k for k in set(got) | set(chars) if got[k] != chars[k]))[:20])
        ok = False
    else:
        print('INFO: characters of Lemma::Pronunciation: %d distinct, %d in all' % (len(chars), sum(chars.values())))
    return ok


def usefilters(export, shown):
    href, line = open(shown, encoding='utf-8').read().rstrip('\n').split('\t')
    item = re.match(r'zedra://FILTER_LIST:\d+,(\d+)/', href).group(1)
    sections = ET.parse(export).getroot().find('Database').findall('Section')
    first = list(sections[0])
    passed = sum(1 for l in first if any(s.get('POS') == item for s in l.iter('Sense')))
    passed += sum(len(list(s)) for s in sections[1:])
    total = sum(len(list(s)) for s in sections)
    want = 'USE FILTERS: %d/%d entries' % (passed, total)
    if line != want:
        print('usefilters: the page shows "%s", Python counts "%s"' % (line, want))
        return False
    print('INFO: %s' % want)
    return True


def childparent(export, page, filters):
    import lxml.html
    # The dictionary and its sections are element types of their own, counted in the section
    # they open (the dictionary under the document root in the total only), never filtered by.
    database = ET.parse(export).getroot().find('./Database')
    sections = database.findall('./Section')
    counts = collections.defaultdict(lambda: [0] * len(sections))
    special = {database.tag, 'Section'}
    for i, section in enumerate(sections):
        counts[(database.tag, section.tag)][i] += 1
        for parent in section.iter():
            texts = [parent.text] + [child.tail for child in parent]
            counts[(parent.tag, '#text')][i] += sum(1 for t in texts if t and t.strip())
            for child in parent:
                counts[(parent.tag, child.tag)][i] += 1
    shown = {}
    ok = True
    for row in lxml.html.parse(page).getroot().iter('tr'):
        cells = row.findall('td')
        name = cells[0].text_content().replace('\xa0', ' ').strip() if cells else ''
        if ' -> ' not in name:
            continue
        parent, child = name.split(' -> ')
        numbers = [cells[k].text_content().strip() for k in (2, 4, 6, 8)] if len(cells) == 10 else []
        links = [[a.get('href') for a in cells[k].iter('a')] for k in (3, 5, 7, 9)] if len(cells) == 10 else []
        if not all(n.isdigit() for n in numbers) or len(numbers) != 4:
            print('FAIL: the row %s has %d cells, numbers %s' % (name, len(cells), numbers))
            ok = False
            continue
        numbers = [int(n) for n in numbers]
        if parent == '*' and child == database.tag:
            if numbers != [0, 0, 0, 1]:
                print('FAIL: the row %s shows %s, not the one dictionary in the total only' % (name, numbers))
                ok = False
            continue
        if numbers[3] != sum(numbers[:3]):
            print('FAIL: the row %s: total %d is not the sum of %s' % (name, numbers[3], numbers[:3]))
            ok = False
        ordinary = not {parent, child} & special and parent[0] != '#' and child[0] != '#'
        ids = set()
        for k, (n, hrefs) in enumerate(zip(numbers, links)):
            want = 1 if ordinary and n > 0 else 0
            if len(hrefs) != want:
                print('FAIL: the row %s column %d (count %d) has %d filter links' % (name, k + 1, n, len(hrefs)))
                ok = False
            for h in hrefs:
                m = re.fullmatch(r'zedra://FILTER_CHILD_SECTION:(\d+),(\d+),(\d+)/', h)
                if not m or int(m.group(1)) != k:
                    print('FAIL: the row %s column %d links %s' % (name, k + 1, h))
                    ok = False
                else:
                    ids.add(m.group(2, 3))
        if len(ids) > 1:
            print('FAIL: the row %s links different pairs %s' % (name, ids))
            ok = False
        if any(numbers):
            shown[(parent, child)] = numbers[:3]
    expected = {pair: n for pair, n in counts.items() if any(n)}
    if shown != expected:
        for pair in sorted(set(shown) | set(expected)):
            if shown.get(pair) != expected.get(pair):
                print('FAIL: %s -> %s: the page shows %s, Python counts %s' % (pair + (shown.get(pair), expected.get(pair))))
        ok = False
    print('INFO: %d pairs with counts as Python counts them, Lemma -> Sense %s' % (len(shown), shown.get(('Lemma', 'Sense'))))
    with_sense = [sum(1 for e in s if e.find('Sense') is not None) for s in sections]
    entries = [len(s) for s in sections]
    want = {'2': [entries[0], entries[1], with_sense[2]], '3': with_sense}
    with open(filters, encoding='utf-8') as f:
        for line in f:
            href, *lengths = line.rstrip('\n').split('\t')
            column = re.match(r'zedra://FILTER_CHILD_SECTION:(\d+),', href).group(1)
            if [int(n) for n in lengths] != want[column]:
                print('FAIL: %s: the windows list %s entries, Python counts %s' % (href, lengths, want[column]))
                ok = False
            else:
                print('INFO: %s lists %s' % (href, lengths))
    return ok


if __name__ == '__main__':
    if sys.argv[1] == 'childparent':
        sys.exit(0 if childparent(sys.argv[2], sys.argv[3], sys.argv[4]) else 1)
    if sys.argv[1] == 'usefilters':
        sys.exit(0 if usefilters(sys.argv[2], sys.argv[3]) else 1)
    elif sys.argv[1] == 'fields':
        sys.exit(0 if fields(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]) else 1)
    elif sys.argv[1] == 'verbs':
        verbs(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == 'details':
        sys.exit(0 if details(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]) else 1)
    else:
        sys.exit(0 if check(sys.argv[2], sys.argv[3], sys.argv[4]) else 1)
