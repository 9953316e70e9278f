#include "resolve/address_watch.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

namespace tavrin {

namespace {

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Where a reading found the address: the first byte of the prefix and the
// closing double quote.
struct Span {
    std::size_t prefix_at = 0;
    std::size_t quote_at = 0;
    bool operator==(const Span&) const = default;
};

enum class Outcome { searching, found, none };

// The search for the prefix and then the quote in one reading of the page,
// resumed with each piece. `text` is the page so far, up to its first zero
// byte; `ended` says that the text ends there.
class Reading {
public:
    Outcome outcome() const { return outcome_; }
    const Span& span() const { return span_; }

protected:
    void found(std::size_t prefix_at, std::size_t quote_at) {
        span_ = Span{prefix_at, quote_at};
        outcome_ = Outcome::found;
    }
    void none() { outcome_ = Outcome::none; }

    Outcome outcome_ = Outcome::searching;
    Span span_;
};

// The page as characters, as it reads once decoded: an ASCII
// byte never stands inside a multi-byte character, so a byte search finds
// the prefix and the quote where a search by characters does.
class ByCharacters : public Reading {
public:
    void advance(std::string_view text, bool ended, std::string_view prefix) {
        if (outcome_ != Outcome::searching) {
            return;
        }
        if (!prefix_at_) {
            const std::size_t at = text.find(prefix, scan_);
            if (at == std::string_view::npos) {
                if (ended) {
                    none();
                } else if (text.size() >= prefix.size()) {
                    scan_ = std::max(scan_, text.size() - prefix.size() + 1);
                }
                return;
            }
            prefix_at_ = at;
            scan_ = at;
        }
        const std::size_t quote = text.find('"', scan_);
        if (quote == std::string_view::npos) {
            if (ended) {
                none();
            } else {
                scan_ = text.size();
            }
            return;
        }
        found(*prefix_at_, quote);
    }

private:
    std::optional<std::size_t> prefix_at_;
    std::size_t scan_ = 0;
};

// The raw bytes read by units: a byte of 0x80 or
// above starts a unit of two bytes, and only unit starts are tried.
class ByUnits : public Reading {
public:
    void advance(std::string_view text, bool ended, std::string_view prefix) {
        if (outcome_ != Outcome::searching) {
            return;
        }
        if (!prefix_at_) {
            while (walk_ + prefix.size() <= text.size()) {
                if (text.compare(walk_, prefix.size(), prefix) == 0) {
                    prefix_at_ = walk_;
                    break;
                }
                if (!step(text, ended)) {
                    return;
                }
            }
            if (!prefix_at_) {
                if (ended) {
                    none();
                }
                return;
            }
        }
        // The quote is sought from the prefix on, which stands at a unit start.
        while (walk_ < text.size()) {
            if (text[walk_] == '"') {
                found(*prefix_at_, walk_);
                return;
            }
            if (!step(text, ended)) {
                return;
            }
        }
        if (ended) {
            none();
        }
    }

private:
    // Moves to the next unit start; false when that waits on a byte yet to come.
    bool step(std::string_view text, bool ended) {
        if (static_cast<unsigned char>(text[walk_]) < 0x80) {
            walk_ += 1;
            return true;
        }
        if (walk_ + 1 < text.size()) {
            walk_ += 2;
            return true;
        }
        if (!ended) {
            return false;
        }
        walk_ += 1;  // a lead byte at the very end of the text stands alone
        return true;
    }

    std::optional<std::size_t> prefix_at_;
    std::size_t walk_ = 0;
};

}  // namespace

struct AddressWatch::Readings {
    explicit Readings(std::string_view resource_prefix)
        : prefix(resource_prefix), gave_up(resource_prefix.empty()) {}

    std::string prefix;
    bool gave_up;
    std::optional<std::size_t> text_end;
    std::size_t zero_scan = 0;
    ByCharacters by_characters;
    ByUnits by_units;
};

AddressWatch::AddressWatch(std::string_view resource_prefix)
    : readings_(std::make_shared<Readings>(resource_prefix)) {}

std::optional<std::size_t> AddressWatch::operator()(std::string_view body) {
    Readings& r = *readings_;
    if (r.gave_up) {
        return std::nullopt;
    }
    if (!r.text_end) {
        if (const std::size_t zero = body.find('\0', r.zero_scan); zero != std::string_view::npos) {
            r.text_end = zero;
        } else {
            r.zero_scan = body.size();
        }
    }
    const bool ended = r.text_end.has_value();
    const std::string_view text = body.substr(0, r.text_end.value_or(body.size()));
    r.by_characters.advance(text, ended, r.prefix);
    r.by_units.advance(text, ended, r.prefix);

    const Outcome characters = r.by_characters.outcome();
    const Outcome units = r.by_units.outcome();
    if (characters == Outcome::searching || units == Outcome::searching) {
        return std::nullopt;
    }
    if (characters == Outcome::none && units == Outcome::none) {
        return *r.text_end + 1;  // no address in either reading, whatever follows
    }
    if (characters == Outcome::found && units == Outcome::found &&
        r.by_characters.span() == r.by_units.span()) {
        const Span& span = r.by_units.span();
        // Bytes that are not ASCII may read differently once decoded; which
        // decoding applies depends on the rest of the page.
        if (is_ascii(text.substr(span.prefix_at, span.quote_at - span.prefix_at))) {
            return span.quote_at + 1;
        }
    }
    r.gave_up = true;
    return std::nullopt;
}

}  // namespace tavrin
