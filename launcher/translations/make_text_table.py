#!/usr/bin/env python3
"""Writes the translations of the given .ts files as a C++ table (for
text_table.cpp): make_text_table.py OUTPUT.cpp nivorelle_ja.ts ...

Each file's language is the part of its name after "nivorelle_". Messages
are taken as lrelease takes them: obsolete and vanished ones and empty
translations are left out."""
import os
import sys
import xml.etree.ElementTree as ET


def literal(text):
    # Octal escapes have at most three digits, so no following character
    # can run on into one.
    out = []
    for b in text.encode("utf-8"):
        c = chr(b)
        if c in '"\\?' or b < 0x20 or b >= 0x7F:
            out.append("\\%03o" % b)
        else:
            out.append(c)
    return '"' + "".join(out) + '"'


def messages(path):
    root = ET.parse(path).getroot()
    for context in root.findall("context"):
        name = context.findtext("name", "")
        for message in context.findall("message"):
            source = message.findtext("source")
            translation = message.find("translation")
            if source is None or translation is None:
                continue
            if translation.get("type") in ("obsolete", "vanished"):
                continue
            if not translation.text:
                continue
            yield name, source, translation.text


def main():
    output, sources = sys.argv[1], sys.argv[2:]
    lines = [
        "// Made by launcher/translations/make_text_table.py from the .ts files.",
        '#include "launcher/translations/text_table.h"',
        "",
        "namespace nv::launcher::translations {",
        "",
        "const TableEntry kTableEntries[] = {",
    ]
    count = 0
    for path in sorted(sources):
        base = os.path.splitext(os.path.basename(path))[0]
        if not base.startswith("nivorelle_"):
            sys.exit("make_text_table: %s is not named nivorelle_LANGUAGE.ts" % path)
        language = base[len("nivorelle_"):]
        for context, source, translation in messages(path):
            lines.append("    {%s, %s, %s, %s}," % (literal(language), literal(context),
                                                    literal(source), literal(translation)))
            count += 1
    lines += [
        "};",
        "const size_t kTableEntryCount = %d;" % count,
        "",
        "}  // namespace nv::launcher::translations",
        "",
    ]
    with open(output + ".tmp", "w", encoding="ascii") as f:
        f.write("\n".join(lines))
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
