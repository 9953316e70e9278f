#!/usr/bin/env python3
"""Writes src/text/html_named_references.cpp: the HTML standard's table of
named character references (2,231 names, 106 of them also without their
semicolon), sorted by name, each with its characters in UTF-8.

The table is taken from Python's standard library (html.entities.html5, which
holds the HTML standard's table as published; Debian's libpython3-stdlib),
so that nothing is downloaded. Run it from the top of the tree when the table
changes:

    python3 scripts/make-html-named-references.py > src/text/html_named_references.cpp
"""

import html.entities
import sys


def escaped(text):
    return "".join("\\x%02X" % byte for byte in text.encode("utf-8"))


def main():
    table = html.entities.html5
    names = sorted(table, key=lambda name: name.encode("ascii"))
    out = sys.stdout
    out.write("// The HTML standard's named character references, sorted by name (byte order),\n")
    out.write("// each with its characters in UTF-8. Written by\n")
    out.write("// scripts/make-html-named-references.py from Python's html.entities.html5;\n")
    out.write("// not to be edited by hand.\n\n")
    out.write('#include "text/html_named_references.h"\n\n')
    out.write("#include <array>\n\n")
    out.write("namespace tavrin {\n\n")
    out.write("namespace {\n\n")
    out.write("constexpr std::array<NamedReference, %d> kNamedReferences = {{\n" % len(names))
    for name in names:
        out.write('    {"%s", "%s"},\n' % (name, escaped(table[name])))
    out.write("}};\n\n")
    out.write("}  // namespace\n\n")
    out.write("std::span<const NamedReference> named_references() {\n")
    out.write("    return kNamedReferences;\n")
    out.write("}\n\n")
    out.write("}  // namespace tavrin\n")


if __name__ == "__main__":
    main()
