#!/usr/bin/env python3
"""Makes the manual's search index: make-manual-index.py OUT.js PAGE.html...

For every page its file name, its title, its headings with their anchors and
its plain text (tags dropped, entities decoded, blanks folded). The output is
a script that sets window.manualIndex, read by search.js."""

import html
import html.parser
import json
import os
import sys


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.title = ""
        self.heads = []
        self.words = []
        self._in_title = False
        self._skip = 0
        self._head = None

    def handle_starttag(self, tag, attrs):
        if tag == "title":
            self._in_title = True
        elif tag in ("script", "style", "nav"):
            self._skip += 1
        elif tag in ("h1", "h2", "h3"):
            self._head = {"id": dict(attrs).get("id", ""), "text": ""}

    def handle_endtag(self, tag):
        if tag == "title":
            self._in_title = False
        elif tag in ("script", "style", "nav"):
            self._skip = max(0, self._skip - 1)
        elif tag in ("h1", "h2", "h3") and self._head is not None:
            self._head["text"] = " ".join(self._head["text"].split())
            self.heads.append(self._head)
            self._head = None

    def handle_data(self, data):
        if self._in_title:
            self.title += data
            return
        if self._skip:
            return
        if self._head is not None:
            self._head["text"] += data
        self.words.append(data)


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: make-manual-index.py OUT.js PAGE.html...")
    entries = []
    for path in sys.argv[2:]:
        with open(path, encoding="utf-8") as f:
            p = Page()
            p.feed(f.read())
            p.close()
        entries.append({
            "page": os.path.basename(path),
            "title": " ".join(p.title.split()),
            "heads": p.heads,
            "text": " ".join(" ".join(p.words).split()),
        })
    body = json.dumps(entries, ensure_ascii=False, separators=(",", ":"))
    # Kept inside a script element's rules: no "</" can end it early.
    body = body.replace("</", "<\\/")
    out = sys.argv[1]
    with open(out + ".tmp", "w", encoding="utf-8") as f:
        f.write("// Made at build time from the manual's pages.\nwindow.manualIndex = " + body + ";\n")
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main()
