/*
 * Masks aria2's secret in a text in two passes: each occurrence of the secret, and of its
 * JSON-escaped form, becomes "***". Then whatever follows each "token:", up to a delimiter, is
 * masked too, which also catches secrets other than the given one. The second pass recognises the
 * first pass's mask and leaves it as it is.
 */
#include "handoff/aria2_token.h"

#include <nlohmann/json.hpp>

namespace tavrin {

namespace {

constexpr std::string_view kMask = "***";
constexpr std::string_view kTokenPrefix = "token:";

void replace_all(std::string& text, std::string_view what) {
    if (what.empty()) {
        return;
    }
    // The next search starts past the inserted mask, so a secret that occurs inside "***" (such as
    // "*") cannot be found again and loop forever.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + kMask.size())) {
        text.replace(at, what.size(), kMask);
    }
}

bool ends_token(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == ' ' || c == '"' || c == '\'' || c == ',' || c == ']' ||
           c == '}';
}

}  // namespace

std::string text_without_aria2_token(std::string_view text, std::string_view secret) {
    std::string shown(text);
    if (!secret.empty()) {
        // The request wrote it as a JSON string: quotes, backslashes and
        // control characters escaped.
        const std::string in_json = nlohmann::json(std::string(secret))
                                        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // Drops the surrounding quotes of the dumped string; invalid UTF-8 in the secret was
        // replaced rather than thrown on.
        const std::string_view escaped = std::string_view(in_json).substr(1, in_json.size() - 2);
        // The longer first, so that the shorter cannot leave part of it.
        if (escaped.size() > secret.size()) {
            replace_all(shown, escaped);
            replace_all(shown, secret);
        } else {
            replace_all(shown, secret);
            replace_all(shown, escaped);
        }
    }
    std::string masked;
    masked.reserve(shown.size());
    std::size_t copied = 0;
    for (std::size_t at = shown.find(kTokenPrefix); at != std::string::npos;
         at = shown.find(kTokenPrefix, copied)) {
        const std::size_t value = at + kTokenPrefix.size();
        masked.append(shown, copied, value - copied);
        if (shown.compare(value, kMask.size(), kMask) == 0) {
            // Our own secret, masked above; what follows it is no part of it.
            masked.append(kMask);
            copied = value + kMask.size();
            continue;
        }
        std::size_t end = value;
        while (end < shown.size() && !ends_token(shown[end])) {
            // A backslash takes the next byte along, so the escaped quote in "token:a\"b" stays
            // inside the value.
            end += shown[end] == '\\' && end + 1 < shown.size() ? 2 : 1;
        }
        // A value that ends at once, as in "token:" followed by a quote, gets no mask.
        masked.append(end > value ? kMask : std::string_view());
        copied = end;
    }
    masked.append(shown, copied, std::string::npos);
    return masked;
}

}  // namespace tavrin
