#!/usr/bin/env python3
"""Reads each published entry fragment (frag_N.html, with its kind, stored name and expected
address in meta_N.txt) with a strict HTML5 parser: any parse error fails. The media address read
back from its attribute, or from the sound player's script argument, must equal the expected one."""
import glob
import os
import re
import sys
import urllib.parse

import html5lib


def find(node, tag):
    return [e for e in node.iter() if e.tag == tag]


def main(folder):
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    count = 0
    for path in sorted(glob.glob(os.path.join(folder, "frag_*.html"))):
        n = path[len(os.path.join(folder, "frag_")):-len(".html")]
        text = open(path, encoding="utf-8").read()
        kind, expected, extra = open(os.path.join(folder, "meta_%s.txt" % n), encoding="utf-8").read().split("\n", 2)
        frag = parser.parseFragment(text)
        if kind == "img":
            (img,) = find(frag, "img")
            assert img.get("src") == expected, (path, img.get("src"), expected)
        elif kind == "audio":
            (audio,) = find(frag, "audio")
            (source,) = find(audio, "source")
            assert source.get("src") == expected, (path, source.get("src"), expected)
            assert source.get("type") == "audio/mpeg"
            controls, nodownload = extra.strip().split(",")
            assert ("controls" in audio.attrib) == (controls == "1"), (path, audio.attrib)
            assert (audio.get("controlslist") == "nodownload") == (nodownload == "1"), (path, audio.attrib)
        elif kind == "snd":
            (img,) = find(frag, "img")
            m = re.fullmatch(r"zPlaySound\(this,'zSndElem','sound\.php\?file=((?:[^'\\]|\\.)*)'\);", img.get("onclick"))
            assert m, (path, img.get("onclick"))
            arg = re.sub(r"\\(.)", r"\1", m.group(1))
            assert urllib.parse.unquote(arg, encoding="utf-8", errors="strict") == expected, (path, arg, expected)
            assert img.get("src") == "/shared/speaker.gif"
        elif kind == "video":
            (video,) = find(frag, "video")
            (source,) = find(video, "source")
            assert source.get("src") == expected, (path, source.get("src"), expected)
            assert source.get("type") == extra.strip(), (path, source.get("type"), extra)
        elif kind == "html":
            pass  # a whole article: parsing it without an error is the check
        else:
            raise AssertionError("unknown kind " + kind)
        assert not find(frag, "script"), path
        count += 1
    assert count > 0
    print("checked", count)


if __name__ == "__main__":
    main(sys.argv[1])
