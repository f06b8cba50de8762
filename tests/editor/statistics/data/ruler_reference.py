#!/usr/bin/env python3
"""The ruler tool's counts and chart pictures checked outside the program.

  ruler_reference.py count <export.xml>
      For each section of a native XML export, the entries of the default ruler's letters, counted
      with the ruler tool's variant rule: "<section>\t<key>\t<count>" lines, then
      "<section>\t*\t<all counted>".
  ruler_reference.py bars <export.xml> <section from 0> <picture.png>
      Reads a ruler-view picture (W x 244) and compares, for each letter's colour, the pixels of
      the dictionary bar (row 120, over the bar's length L = W - 40 from x 20) with the letter's
      share of the counted entries times L; prints each difference above one pixel and exits 1
      when there is one.
  ruler_reference.py size <picture.png> <width> <height>
      Exits 1 unless the picture has that size.
"""
import sys
import xml.etree.ElementTree as ET

EXTRAS = {
    'A': '\u00E0\u00C0\u00E1\u00C1\u00E4\u00C4\u00E2\u00C2', 'D': '\u1E12\u1E13',
    'E': '\u00EA\u00CA\u00E9\u00C9\u00EB\u00CB\u00E8\u00C8', 'I': '\u00EF\u00CF\u00EE\u00CE\u00EC\u00CC\u00ED\u00CD',
    'L': '\u1E3C\u1E3D', 'N': '\u1E44\u1E45\u1E4A\u1E4B', 'O': '\u00F4\u00D4\u00F3\u00D3\u00F2\u00D2\u00F6\u00D6',
    'S': '\u0161\u0160', 'T': '\u1E70\u1E71', 'U': '\u00FC\u00DC\u00FB\u00DB\u00F9\u00D9\u00FA\u00DA',
}
LETTERS = [chr(65 + k) for k in range(26)]
VARIANTS = [(l, [l.lower(), l] + list(EXTRAS.get(l, ''))) for l in LETTERS]
COLOURS = [(154, 154, 255), (154, 51, 101), (255, 255, 204), (204, 255, 255), (101, 0, 101), (255, 128, 128),
           (0, 101, 204), (204, 204, 25), (0, 0, 128), (255, 0, 255), (255, 255, 0), (0, 255, 255), (128, 0, 128),
           (128, 0, 0), (0, 128, 128), (0, 204, 255), (204, 255, 255), (204, 255, 204), (255, 255, 154),
           (154, 204, 255), (255, 154, 204), (204, 154, 255), (51, 204, 204), (255, 101, 0), (101, 101, 254),
           (150, 150, 150)]


def key(lemma):
    for c in lemma or '':
        for letter, variants in VARIANTS:
            for v in variants:
                if v and v[0] == c:
                    c = letter[0]
        if 'a' <= c <= 'z':
            c = c.upper()
        if 'A' <= c <= 'Z':
            return c
    return None


def counts(export):
    """Per section (from 0): {key: count}, and the number counted."""
    out = []
    for event, el in ET.iterparse(export, events=('end',)):
        if el.tag == 'Section':
            per = {}
            for lemma in el.findall('Lemma'):
                k = key(lemma.get('LemmaSign'))
                if k:
                    per[k] = per.get(k, 0) + 1
            out.append(per)
            el.clear()
    return out


def main():
    mode = sys.argv[1]
    if mode == 'count':
        for s, per in enumerate(counts(sys.argv[2])):
            for k in sorted(per):
                print('%d\t%s\t%d' % (s, k, per[k]))
            print('%d\t*\t%d' % (s, sum(per.values())))
        return 0
    from PIL import Image
    if mode == 'size':
        image = Image.open(sys.argv[2])
        return 0 if image.size == (int(sys.argv[3]), int(sys.argv[4])) else 1
    if mode == 'bars':
        per = counts(sys.argv[2])[int(sys.argv[3])]
        image = Image.open(sys.argv[4]).convert('RGB')
        width = image.size[0]
        length = width - 40
        row = [image.getpixel((x, 120)) for x in range(20, 20 + length)]
        total = sum(per.values())
        expected = {}
        for k, letter in enumerate(LETTERS):
            expected[COLOURS[k]] = expected.get(COLOURS[k], 0.0) + per.get(letter, 0) / total * length
        bad = 0
        for colour, want in expected.items():
            got = sum(1 for p in row if p == colour)
            letters = sum(1 for c in COLOURS if c == colour)
            if abs(got - want) > letters:  # within one pixel for each letter of that colour
                print('colour %s: %d pixels, expected %.2f' % (colour, got, want))
                bad += 1
        drawn = sum(1 for p in row if p in expected)
        if drawn < length - 1:
            print('only %d of %d pixels of the bar are letter colours' % (drawn, length))
            bad += 1
        return 1 if bad else 0
    return 2


if __name__ == '__main__':
    sys.exit(main())
