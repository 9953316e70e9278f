#include "resolve/address_watch.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>

#include "resolve/download_address.h"
#include "text/gb18030_decoder.h"

namespace tavrin {

namespace {

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Where the character that begins at `at` ends, in GB18030 read as browsers
// read it; nothing while that depends on bytes yet to come.
std::optional<std::size_t> gb18030_character_end(std::string_view text, std::size_t at) {
    const Gb18030Sequence sequence = gb18030_sequence(text.substr(at));
    if (sequence.kind == Gb18030Sequence::Kind::unfinished) {
        return std::nullopt;
    }
    return at + sequence.length;
}

// One reading of the page: where its prefix stands once found.
struct Reading {
    std::optional<std::size_t> prefix_at;
    std::size_t scan = 0;  // where the search for the prefix goes on
};

// As UTF-8, where every ASCII byte is a character of its own: a byte search.
void find_prefix_in_utf8(Reading& reading, std::string_view text, std::string_view prefix) {
    if (reading.prefix_at) {
        return;
    }
    const std::size_t at = text.find(prefix, reading.scan);
    if (at != std::string_view::npos) {
        reading.prefix_at = at;
    } else if (text.size() >= prefix.size()) {
        reading.scan = std::max(reading.scan, text.size() - prefix.size() + 1);
    }
}

// As GB18030: the prefix counts only where a character begins.
void find_prefix_in_gb18030(Reading& reading, std::string_view text, std::string_view prefix) {
    while (!reading.prefix_at && reading.scan + prefix.size() <= text.size()) {
        if (text.compare(reading.scan, prefix.size(), prefix) == 0) {
            reading.prefix_at = reading.scan;
            return;
        }
        const std::optional<std::size_t> next = gb18030_character_end(text, reading.scan);
        if (!next) {
            return;
        }
        reading.scan = *next;
    }
}

}  // namespace

struct AddressWatch::Readings {
    explicit Readings(std::string_view resource_prefix)
        : prefix(resource_prefix), gave_up(resource_prefix.empty()) {}

    std::string prefix;
    bool gave_up;
    bool started = false;
    bool utf8_only = false;  // a UTF-8 byte order mark decides the reading
    Reading utf8;
    Reading gb18030;
    std::size_t end_scan = 0;  // where the search for the address's end goes on
};

AddressWatch::AddressWatch(std::string_view resource_prefix)
    : readings_(std::make_shared<Readings>(resource_prefix)) {}

std::optional<std::size_t> AddressWatch::operator()(std::string_view body) {
    Readings& r = *readings_;
    if (r.gave_up) {
        return std::nullopt;
    }
    if (!r.started) {
        // A byte order mark, or "<?x" in UTF-16, decides the reading of the
        // whole page; wait for as much of one as may be coming.
        constexpr std::string_view kUtf16Starts[] = {"\xFE\xFF", "\xFF\xFE", std::string_view("<\0?\0x\0", 6),
                                                     std::string_view("\0<\0?\0x", 6)};
        const auto begins = [body](std::string_view mark) {
            return body.size() < mark.size() && mark.starts_with(body);
        };
        if (begins("\xEF\xBB\xBF") || std::any_of(std::begin(kUtf16Starts), std::end(kUtf16Starts), begins)) {
            return std::nullopt;
        }
        if (std::any_of(std::begin(kUtf16Starts), std::end(kUtf16Starts),
                        [body](std::string_view start) { return body.starts_with(start); })) {
            r.gave_up = true;  // UTF-16: neither reading applies
            return std::nullopt;
        }
        r.utf8_only = body.starts_with("\xEF\xBB\xBF");
        r.started = true;
    }
    find_prefix_in_utf8(r.utf8, body, r.prefix);
    if (!r.utf8_only) {
        find_prefix_in_gb18030(r.gb18030, body, r.prefix);
    }
    if (!r.utf8.prefix_at || (!r.utf8_only && !r.gb18030.prefix_at)) {
        return std::nullopt;
    }
    const std::size_t prefix_at = *r.utf8.prefix_at;
    if (!r.utf8_only && *r.gb18030.prefix_at != prefix_at) {
        r.gave_up = true;  // the readings find different addresses
        return std::nullopt;
    }
    // The quotes are ASCII bytes that stand inside no character in either
    // reading: where they are is the same in both.
    // Each piece is searched once: an address of megabytes arrives in
    // thousands of pieces.
    const std::size_t end_at =
        address_end(body, prefix_at, std::max(r.end_scan, prefix_at + r.prefix.size()));
    if (end_at == std::string_view::npos) {
        r.end_scan = body.size();
        return std::nullopt;
    }
    if (!is_ascii(body.substr(prefix_at, end_at - prefix_at))) {
        // Other characters read differently in the two readings; which one
        // applies depends on the rest of the page.
        r.gave_up = true;
        return std::nullopt;
    }
    return end_at + 1;
}

}  // namespace tavrin
