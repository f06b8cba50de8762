#!/usr/bin/env python3
"""Reference reading of saved pages with Python's html.parser: for each file named on the command
line prints one JSON object per line with the page's links (href of "a" tags, each value once, in
order of first appearance), images (src of "img" tags that are not a link target met before),
title (the first text after the title tag) and meta name/content pairs (names lower-cased)."""
import json
import sys
from html.parser import HTMLParser


class LinkReader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links, self.images, self.meta = [], [], {}
        self.want_title = False

    def handle_starttag(self, tag, attrs):
        values = dict(attrs)
        if tag == "a" and values.get("href"):
            if values["href"] not in self.links:
                self.links.append(values["href"])
        elif tag == "img" and values.get("src"):
            if values["src"] not in self.links:
                self.images.append(values["src"])
        elif tag == "title":
            self.want_title = True
        elif tag == "meta" and values.get("name") and values.get("content"):
            self.meta[values["name"].lower()] = values["content"]

    def handle_data(self, data):
        if self.want_title and data:
            self.meta["title"] = data
            self.want_title = False


for path in sys.argv[1:]:
    reader = LinkReader()
    with open(path, encoding="utf-8", errors="replace") as f:
        reader.feed(f.read())
    reader.close()
    print(json.dumps({"file": path, "links": reader.links, "images": reader.images, "meta": reader.meta},
                     ensure_ascii=True))
