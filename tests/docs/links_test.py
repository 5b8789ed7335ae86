#!/usr/bin/python3
"""Every relative link of README.md and docs/*.md resolves, and every docs page
is reachable from the README.

    links_test.py [ROOT]

ROOT is the source tree (the folder above tests/ by default). A link resolves
when the file or folder it names exists inside ROOT and, for a Markdown file,
its #anchor is one of that file's headings as GitHub spells them. Prints one
line per fault, "file:line: link", and exits 1 when there is any.
"""
import os
import re
import sys
import unicodedata
import urllib.parse

FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
# [text](target) and ![alt](target); the text may hold one level of brackets
# (a picture inside a link).
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*(<[^>]*>|[^)\s]*)(?:\s+\"[^\"]*\")?\s*\)")
REF_DEF = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
HTML_ANCHOR = re.compile(r"<a\s+(?:name|id)=\"([^\"]+)\"", re.I)
HTML_LINK = re.compile(r"<(?:a|img)\s[^>]*(?:href|src)=\"([^\"]+)\"", re.I)
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$")


def lines_outside_code(text):
    """(line number, line) of every line outside fenced code blocks."""
    fenced = None
    for number, line in enumerate(text.split("\n"), 1):
        m = FENCE.match(line)
        if m:
            if fenced is None:
                fenced = m.group(1)
            elif m.group(1) == fenced:
                fenced = None
            continue
        if fenced is None:
            yield number, line


def slug(heading):
    """The anchor GitHub gives a heading: its text lower-cased, everything but
    letters, digits, spaces, '-' and '_' dropped, spaces turned into '-'."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # links keep their text
    text = re.sub(r"<[^>]+>", "", text)
    text = text.replace("`", "").replace("*", "")
    kept = []
    for c in text.lower():
        cat = unicodedata.category(c)
        if c in " -_" or cat[0] in "LNM":
            kept.append(c)
    return "".join(kept).replace(" ", "-")


def anchors(text):
    found = set()
    seen = {}
    for _, line in lines_outside_code(text):
        found.update(HTML_ANCHOR.findall(line))
        m = HEADING.match(line)
        if not m:
            continue
        base = slug(m.group(2))
        n = seen.get(base, 0)
        seen[base] = n + 1
        found.add(base if n == 0 else f"{base}-{n}")
    return found


def links(text):
    """(line number, target) of every link outside code."""
    for number, line in lines_outside_code(text):
        plain = CODE_SPAN.sub(lambda m: " " * len(m.group(0)), line)
        for pattern in (INLINE_LINK, REF_DEF, HTML_LINK):
            for m in pattern.finditer(plain):
                target = m.group(1)
                if target.startswith("<") and target.endswith(">"):
                    target = target[1:-1]
                yield number, target


def check(root):
    root = os.path.realpath(root)
    pages = ["README.md"]
    docs = os.path.join(root, "docs")
    if os.path.isdir(docs):
        pages += sorted("docs/" + f for f in os.listdir(docs) if f.endswith(".md"))
    texts = {}
    for page in pages:
        with open(os.path.join(root, page), encoding="utf-8") as f:
            texts[page] = f.read()
    anchor_cache = {}

    def anchors_of(path):
        if path not in anchor_cache:
            with open(path, encoding="utf-8") as f:
                anchor_cache[path] = anchors(f.read())
        return anchor_cache[path]

    faults = []
    from_readme = set()
    for page in pages:
        here = os.path.dirname(os.path.join(root, page))
        for number, target in links(texts[page]):
            if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target) or target.startswith("//"):
                continue  # a web address or mail: not ours to check
            path_part, _, anchor = target.partition("#")
            path_part = urllib.parse.unquote(path_part)
            anchor = urllib.parse.unquote(anchor)
            if path_part:
                if path_part.startswith("/"):
                    faults.append(f"{page}:{number}: {target} (an absolute path)")
                    continue
                path = os.path.realpath(os.path.join(here, path_part))
            else:
                path = os.path.join(root, page)
            if os.path.commonpath([root, path]) != root or not os.path.exists(path):
                faults.append(f"{page}:{number}: {target}")
                continue
            if anchor and path.endswith(".md") and os.path.isfile(path):
                if anchor not in anchors_of(path):
                    faults.append(f"{page}:{number}: {target}")
                    continue
            if page == "README.md":
                from_readme.add(os.path.relpath(path, root))
    for page in pages[1:]:
        if page not in from_readme:
            faults.append(f"{page}:1: not linked from the README's index")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} broken link(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
