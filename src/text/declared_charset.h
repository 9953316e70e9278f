#pragma once
// What a page says about its own character set.

#include <string_view>

namespace tavrin {

enum class DeclaredCharset {
    none,   // nothing said, or nothing that names a character set
    utf8,   // a name of UTF-8
    gbk,    // a name of GBK, GB2312 or GB18030 (GB18030 holds the other two)
    other,  // some other character set
};

// The character set a name stands for, as browsers read the names (letter
// case and blanks around it ignored).
DeclaredCharset charset_of_name(std::string_view name);

// The charset parameter of a Content-Type value ("text/html; charset=GBK"),
// quotes removed; empty when there is none.
std::string_view content_type_charset(std::string_view content_type);

// The charset that a <meta charset=...> or a <meta http-equiv="Content-Type"
// content="...; charset=..."> names within the first 1,024 bytes of a page
// (the first such tag counts, comments are skipped); empty when none does.
std::string_view meta_charset(std::string_view page);

// The response's Content-Type charset when it names one, else the page's own
// <meta> declaration, as a browser takes them.
DeclaredCharset declared_charset(std::string_view page, std::string_view content_type);

}  // namespace tavrin
