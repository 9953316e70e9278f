#pragma once
// The HTML standard's prescan of a page's first bytes for the encoding a
// <meta> declares, as browsers run it before they decode anything.

#include <optional>
#include <string_view>

#include "text/encoding_labels.h"

namespace tavrin {

// The bytes browsers prescan.
inline constexpr std::size_t kPrescanBytes = 1024;

// The encoding the first <meta> in `bytes` that declares one names: a
// charset attribute, or an http-equiv="Content-Type" with a content that
// names a charset; comments, other tags and their attributes are stepped
// over, quotes and all, and the scan stops at the first such <meta>. A <meta>
// that names no known encoding does not count. `bytes` holds UTF-16 when it
// begins with "<?x" in UTF-16 without a byte order mark. When the bytes run
// out before a <meta> ends, an XML declaration at the very start
// (<?xml version="1.0" encoding="gbk"?>) may still name the encoding.
// Nothing when none of this declares one.
//
// A <meta> that names UTF-16 means UTF-8, and x-user-defined means
// windows-1252: the page's bytes could not hold the <meta> otherwise.
std::optional<LabelledEncoding> prescan_encoding(std::string_view bytes);

// The parts of the prescan, in the order it takes them.
// UTF-16 (utf-16le or utf-16be) when `bytes` begins with "<?x" in it.
std::optional<LabelledEncoding> utf16_xml_start(std::string_view bytes);
// The first <meta> that declares a known encoding. Since the prescan stops
// there, more bytes never change a <meta> it found.
std::optional<LabelledEncoding> prescan_meta_encoding(std::string_view bytes);
// The encoding="..." of an XML declaration at the very start.
std::optional<LabelledEncoding> xml_declaration_encoding(std::string_view bytes);

// The encoding named by the first "charset=" of a <meta http-equiv> tag's
// content ("text/html; charset=gbk", "charset='gbk'"); nothing when none is
// named, or the name is unknown.
std::optional<LabelledEncoding> encoding_in_meta_content(std::string_view content);

// What a <meta> naming `encoding` declares: UTF-8 for UTF-16, windows-1252
// for x-user-defined, else the encoding itself.
LabelledEncoding as_meta_declares(const LabelledEncoding& encoding);

}  // namespace tavrin
