#pragma once
// HTML read the long way, for the references: one character at a time
// through the states of a browser's HTML tokenizer, written apart from the
// program's walk (text/html_tokens.h) and to the same simplifications: a
// doctype and every other "<!" or "<?" construct that is no comment ends at
// its first ">"; a raw text element (script, style, title, textarea, xmp,
// iframe, noembed, noframes, noscript) ends at the first "</" and its name
// followed by a blank, "/" or ">", and plaintext never ends.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/value_model/values.h"
#include "text/encoding_labels.h"

namespace tavrin::test {

// How a text is walked: a page's bytes one by one, or a GB18030 text by the
// model's units (a byte of 0x80 or above and the byte after it are one
// character), so that no byte inside a character is taken for ASCII.
enum class Walk { bytes, units };

// Whether the character at byte `at` of `text` stands inside the value of
// an attribute of a start tag (or begins an unquoted one).
bool stands_in_attribute_value(std::string_view text, std::size_t at, Walk walk);

// The encoding named by the first <meta> of the head among `bytes` (the
// page's first 64 KiB, or fewer when it is shorter): a charset that names a
// known encoding, else an http-equiv Content-Type's content; attribute values
// with their references resolved. The head ends at </head>, </body>,
// </html>, </br>, at a start tag of no head element, or at text that is not
// blank, none of them inside a <template>; a <meta> cut off by the end of
// `bytes` does not count. UTF-16 is given as UTF-8, x-user-defined as
// windows-1252.
std::optional<LabelledEncoding> first_head_meta_encoding(std::string_view bytes);

// The charset a <meta http-equiv> tag's content names ("charset=gbk").
std::optional<LabelledEncoding> charset_of_meta_content(std::string_view content);

// An attribute's value, as `walk` reads it, with its character references
// resolved; what they stand for in GB18030.
Text resolved_attribute_value(std::string_view value, Walk walk);

}  // namespace tavrin::test
