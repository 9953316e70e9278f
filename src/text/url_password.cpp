#include "text/url_password.h"

#include <algorithm>

namespace tavrin {

namespace {

constexpr std::string_view kMask = "***";

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_scheme_character(char c) {
    return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )
bool is_scheme(std::string_view text) {
    return !text.empty() && is_ascii_letter(text.front()) &&
           std::all_of(text.begin(), text.end(), is_scheme_character);
}

// Appends `authority` to `out` with its password masked.
void append_authority(std::string_view authority, std::string& out) {
    // Browsers and curl split at the last "@"; a password that holds an
    // unescaped "@" is hidden whole.
    const std::size_t at = authority.rfind('@');
    const std::size_t colon = at == std::string_view::npos ? at : authority.substr(0, at).find(':');
    if (colon == std::string_view::npos || colon + 1 == at) {
        out.append(authority);
        return;
    }
    out.append(authority.substr(0, colon + 1));
    out.append(kMask);
    out.append(authority.substr(at));
}

}  // namespace

std::string url_without_password(std::string_view url) {
    std::size_t authority = 0;
    const std::size_t colon = url.find(':');
    if (colon != std::string_view::npos && is_scheme(url.substr(0, colon))) {
        std::size_t after = colon + 1;
        while (after < url.size() && (url[after] == '/' || url[after] == '\\')) {
            ++after;
        }
        // "alice:pw@host" names no scheme: the authority is the whole start.
        if (after > colon + 1) {
            authority = after;
        }
    }
    std::size_t end = url.find_first_of("/?#\\", authority);
    if (end == std::string_view::npos) {
        end = url.size();
    }
    std::string shown(url.substr(0, authority));
    append_authority(url.substr(authority, end - authority), shown);
    shown.append(url.substr(end));
    return shown;
}

std::string text_without_url_passwords(std::string_view text) {
    std::string shown;
    std::size_t copied = 0;
    std::size_t mark = text.find("://");
    while (mark != std::string_view::npos) {
        std::size_t scheme = mark;
        while (scheme > copied && is_scheme_character(text[scheme - 1])) {
            --scheme;
        }
        while (scheme < mark && !is_ascii_letter(text[scheme])) {
            ++scheme;  // a scheme begins with a letter
        }
        const std::size_t authority = mark + 3;
        if (scheme == mark) {
            mark = text.find("://", authority);  // no scheme before it
            continue;
        }
        std::size_t end = text.find_first_of("/?#\\ \t\r\n\"'<>", authority);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        shown.append(text.substr(copied, authority - copied));
        append_authority(text.substr(authority, end - authority), shown);
        copied = end;
        mark = text.find("://", end);
    }
    shown.append(text.substr(copied));
    return shown;
}

}  // namespace tavrin
