#pragma once
// The HTML standard's named character references ("amp;" is "&").

#include <span>
#include <string_view>

namespace tavrin {

struct NamedReference {
    std::string_view name;  // without its "&"; with its ";" where the table has one
    std::string_view text;  // one or two characters, in UTF-8
};

// The whole table (2,231 names, 106 of them also without their ";"), sorted
// by name in byte order. Written by scripts/make-html-named-references.py.
std::span<const NamedReference> named_references();

}  // namespace tavrin
