#!/usr/bin/env python3
"""Writes a two-section dictionary in the sample's structure as native XML from Debian's
FreeDict dictd files: section 1 Dutch-English (dict-freedict-nld-eng), section 2 English-Dutch
(dict-freedict-eng-nld). Each entry is a Lemma with its headword and pronunciation, one Sense per
numbered meaning, one TE per comma-separated translation. A headword met again gets homonym
numbers. With --users the entry type gets two user stamps, CreatedBy and ChangedBy, holding
the user IDs 1 to 3 by a fixed rule (some entries were never changed); the accounts themselves
are added by the test. With --three every fifth English entry goes to a third section, "English
(short)", and every other one of those keeps no senses, so that the third section has entries
without senses beside entries with them.
Usage: make_freedict_sections.py [--users] [--three] <sample.xml> <out.xml> [dictd folder]"""
import gzip
import os
import re
import sys
from xml.sax.saxutils import escape, quoteattr

B64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'


def b64(s):
    n = 0
    for c in s:
        n = n * 64 + B64.index(c)
    return n


def read_dictd(folder, name):
    data = gzip.open(os.path.join(folder, name + '.dict.dz')).read()
    entries = []
    with open(os.path.join(folder, name + '.index'), encoding='utf-8') as index:
        for line in index:
            parts = line.rstrip('\n').split('\t')
            if len(parts) != 3 or parts[0].startswith('00-database') or parts[0].startswith('00database'):
                continue
            text = data[b64(parts[1]):b64(parts[1]) + b64(parts[2])].decode('utf-8')
            lines = [l for l in text.split('\n') if l.strip()]
            if not lines:
                continue
            head = re.match(r'^(.*?)(?:\s+/(.*)/)?\s*$', lines[0])
            senses = []
            for l in lines[1:]:
                l = re.sub(r'^\s*\d+\.\s*', '', l)
                tes = [t.strip() for t in l.split(',') if t.strip()]
                if tes:
                    senses.append(tes)
            entries.append((head.group(1).strip() or parts[0], head.group(2), senses))
    return entries


STAMPS = ('<!-- ATTDATA NDATA,NONE,#USERCREATED,ltr -->\n<!ATTLIST Lemma CreatedBy CDATA #IMPLIED>\n'
          '<!-- ATTDATA NDATA,NONE,#USERCHANGED,ltr -->\n<!ATTLIST Lemma ChangedBy CDATA #IMPLIED>\n')


def stamps(n):
    """The stamps of the n-th entry of the dictionary: created by 1, 2 or 3 in turn, changed by
    one of them for four entries in seven."""
    attrs = ' CreatedBy="%d"' % (1 + n % 3)
    if n % 7 < 4:
        attrs += ' ChangedBy="%d"' % (1 + (n * 5 // 7) % 3)
    return attrs


def main():
    args = sys.argv[1:]
    users = '--users' in args
    three = '--three' in args
    args = [a for a in args if a not in ('--users', '--three')]
    sample, out = args[0], args[1]
    folder = args[2] if len(args) > 2 else '/usr/share/dictd'
    with open(sample, encoding='utf-8') as f:
        text = f.read()
    head = text[:text.index('<Database ')]
    if users:
        anchor = '<!ATTLIST Lemma id CDATA #IMPLIED>\n'
        head = head.replace(anchor, STAMPS + anchor, 1)
    entry_number = [0]
    next_id = [10]

    def new_id():
        next_id[0] += 1
        return next_id[0]

    body = ['<Database id="1" Name="Dutch - English (FreeDict)">\n']
    sections = [('Dutch', 'nl', 'freedict-nld-eng'), ('English', 'en', 'freedict-eng-nld')]
    short = []
    for sid, (name, lang, dictd) in enumerate(sections, start=2):
        body.append('<Section id="%d" Name="%s" Options="0" xml:lang="%s">\n' % (sid, name, lang))
        entries = read_dictd(folder, dictd)
        seen = {}
        for word, _, _ in entries:
            seen[word] = seen.get(word, 0) + 1
        hom = {}
        for k, (word, pron, senses) in enumerate(entries):
            hom[word] = hom.get(word, 0) + 1
            homnum = hom[word] if seen[word] > 1 else 0
            attrs = ' LemmaSign=%s HomNum="%d" Incomplete="0"' % (quoteattr(word), homnum)
            if pron:
                attrs += ' Pronunciation=%s' % quoteattr('/' + pron + '/')
            if users:
                attrs += stamps(entry_number[0])
            entry_number[0] += 1
            moved = three and lang == 'en' and k % 5 == 0
            if moved and k % 10 == 5:
                senses = []
            parts = ['<Lemma id="%d"%s>' % (new_id(), attrs)]
            for n, tes in enumerate(senses, start=1):
                parts.append('<Sense id="%d" Number="%d">' % (new_id(), n))
                for te in tes:
                    parts.append('<TE id="%d">%s</TE>' % (new_id(), escape(te)))
                parts.append('</Sense>')
            parts.append('</Lemma>\n')
            (short if moved else body).append(''.join(parts))
        body.append('</Section>\n')
    if three:
        body.append('<Section id="4" Name="English (short)" Options="0" xml:lang="en">\n')
        body.extend(short)
        body.append('</Section>\n')
    body.append('</Database>\n</zedralexicon>\n')
    with open(out, 'w', encoding='utf-8') as f:
        f.write(head)
        f.write(''.join(body))


if __name__ == '__main__':
    main()
