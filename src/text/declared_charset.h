#pragma once
// What a response and a page say about the page's encoding, as browsers read
// it: the charset of the Content-Type, else a <meta> of the page.
//
// The page's part needs only its first bytes, so that it can be decided
// while the page arrives: given kDeclarationWindow bytes, or all there are,
// it always decides.

#include <cstddef>
#include <optional>
#include <string_view>

#include "text/encoding_labels.h"

namespace tavrin {

// How far into a page a <meta> counts.
inline constexpr std::size_t kDeclarationWindow = 64 * 1024;

// The charset parameter of a Content-Type value ("text/html; charset=GBK"),
// quotes removed; empty when there is none.
std::string_view content_type_charset(std::string_view content_type);

enum class DeclarationState {
    decided,
    need_more_bytes,  // the bytes so far cannot tell yet
};

struct Declaration {
    DeclarationState state = DeclarationState::decided;
    std::optional<LabelledEncoding> encoding;  // when decided: the encoding declared; nothing when none is
    bool by_content_type = false;              // the Content-Type declared it, not the page
};

// The encoding the first <meta> of the page's head declares, as a browser
// finds it while it reads the page: a <meta charset> that names a known
// encoding, or a <meta http-equiv="Content-Type"> whose content does. It
// counts while the head goes on, that is until </head>, <body> or any other
// tag that cannot stand in a head, or text that is not blank (the content
// of <title>, <script>, <style>, <noscript> and <noframes>, comments and
// the content of a <template> in the head end nothing), and only when it
// ends within the first kDeclarationWindow bytes. Attribute values have their
// character references resolved. `first_bytes` are the page's first bytes;
// `ended` says that they are all of it.
Declaration head_meta_encoding(std::string_view first_bytes, bool ended);

// The encoding a page declares, as browsers take it:
// 1. the Content-Type's charset when it names a known encoding (a label they
//    do not know is passed over, as browsers pass it over);
// 2. a page whose first bytes are "<?x" in UTF-16 is UTF-16;
// 3. the first <meta> of its head (head_meta_encoding);
// 4. the prescan of its first 1,024 bytes (text/html_prescan.h), which also
//    takes a <meta> beyond the head and an XML declaration.
// A <meta> that names UTF-16 declares UTF-8.
Declaration declared_encoding(std::string_view first_bytes, std::string_view content_type, bool ended);

}  // namespace tavrin
