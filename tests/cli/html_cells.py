#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads an HTML file with the standard library's parser and prints its tables as JSON:
a list of tables, each a list of rows, each a list of cells {"text": ..., "hrefs": [...]},
character references resolved. Exits 1 with a message when an end tag does not close the
element opened last, or an element is left open."""

import json
import sys
from html.parser import HTMLParser

VOID = {"br", "img", "hr", "meta", "link", "input", "col", "wbr"}


class Tables(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.tables = []
        self.cell = None

    def handle_starttag(self, tag, attrs):
        if tag not in VOID:
            self.open.append(tag)
        if tag == "table":
            self.tables.append([])
        elif tag == "tr":
            self.tables[-1].append([])
        elif tag in ("td", "th"):
            self.cell = {"tag": tag, "text": "", "hrefs": []}
            self.tables[-1][-1].append(self.cell)
        elif tag == "a" and self.cell is not None:
            self.cell["hrefs"].append(dict(attrs).get("href"))

    def handle_endtag(self, tag):
        if not self.open or self.open[-1] != tag:
            sys.exit(f"</{tag}> does not close <{self.open[-1] if self.open else ''}>")
        self.open.pop()
        if tag in ("td", "th"):
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell["text"] += data


parser = Tables()
with open(sys.argv[1], encoding="utf-8") as f:
    parser.feed(f.read())
parser.close()
if parser.open:
    sys.exit(f"left open: {parser.open}")
json.dump(parser.tables, sys.stdout, ensure_ascii=False)
