#!/usr/bin/env python3
"""Writes a two-section dictionary in the sample's structure as native XML from Debian's
FreeDict dictd files: section 1 Dutch-English (dict-freedict-nld-eng), section 2 English-Dutch
(dict-freedict-eng-nld). Each entry is a Lemma with its headword and pronunciation, one Sense per
numbered meaning, one TE per comma-separated translation. A headword met again gets homonym
numbers. Usage: make_freedict_sections.py <sample.xml> <out.xml> [dictd folder]"""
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


def main():
    sample, out = sys.argv[1], sys.argv[2]
    folder = sys.argv[3] if len(sys.argv) > 3 else '/usr/share/dictd'
    with open(sample, encoding='utf-8') as f:
        text = f.read()
    head = text[:text.index('<Database ')]
    next_id = [10]

    def new_id():
        next_id[0] += 1
        return next_id[0]

    body = ['<Database id="1" Name="Dutch - English (FreeDict)">\n']
    for sid, (name, lang, dictd) in enumerate([('Dutch', 'nl', 'freedict-nld-eng'),
                                               ('English', 'en', 'freedict-eng-nld')], start=2):
        body.append('<Section id="%d" Name="%s" Options="0" xml:lang="%s">\n' % (sid, name, lang))
        entries = read_dictd(folder, dictd)
        seen = {}
        for word, _, _ in entries:
            seen[word] = seen.get(word, 0) + 1
        hom = {}
        for word, pron, senses in entries:
            hom[word] = hom.get(word, 0) + 1
            homnum = hom[word] if seen[word] > 1 else 0
            attrs = ' LemmaSign=%s HomNum="%d" Incomplete="0"' % (quoteattr(word), homnum)
            if pron:
                attrs += ' Pronunciation=%s' % quoteattr('/' + pron + '/')
            parts = ['<Lemma id="%d"%s>' % (new_id(), attrs)]
            for n, tes in enumerate(senses, start=1):
                parts.append('<Sense id="%d" Number="%d">' % (new_id(), n))
                for te in tes:
                    parts.append('<TE id="%d">%s</TE>' % (new_id(), escape(te)))
                parts.append('</Sense>')
            parts.append('</Lemma>\n')
            body.append(''.join(parts))
        body.append('</Section>\n')
    body.append('</Database>\n</zedralexicon>\n')
    with open(out, 'w', encoding='utf-8') as f:
        f.write(head)
        f.write(''.join(body))


if __name__ == '__main__':
    main()
