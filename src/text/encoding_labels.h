#pragma once
// The names by which a page or a response may declare its encoding: the
// WHATWG Encoding Standard's labels, as browsers read them.

#include <optional>
#include <string_view>

namespace tavrin {

// An encoding as a label names it.
struct LabelledEncoding {
    // The encoding's name, in lower case: "utf-8", "gbk", "gb18030", "big5",
    // "shift_jis", "windows-1252", "utf-16le", "replacement" ...
    std::string_view name;
    // The label that named it, in lower case ("latin1" for windows-1252).
    std::string_view label;

    bool operator==(const LabelledEncoding&) const = default;
};

// The encoding `label` names, letter case and blanks around it ignored
// (every label of the standard, so that a name it lacks is truly unknown);
// nothing for an unknown label.
std::optional<LabelledEncoding> encoding_of_label(std::string_view label);

// How a message names the encoding: its name, except for the labels that
// browsers refuse to decode at all ("replacement"), which are named by the
// label ("hz-gb-2312").
std::string_view shown_encoding_name(const LabelledEncoding& encoding);

}  // namespace tavrin
