#include "text/utf8_as_is.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "text/display_encoding.h"
#include "text/iconv_converter.h"

namespace tavrin {

namespace {

using Byte = unsigned char;

// Pages are mostly markup: ASCII is skipped eight bytes at a time.
const Byte* skip_ascii(const Byte* at, const Byte* end) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    while (end - at >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        if ((word & kHighBits) != 0) {
            break;
        }
        at += 8;
    }
    while (at != end && *at < 0x80) {
        ++at;
    }
    return at;
}

bool is_continuation(Byte byte) {
    return (byte & 0xC0) == 0x80;
}

// The UTF-8 form of U+E780 is EE 9E 80, that of U+E87F is EE A1 BF.
constexpr Byte kUnconvertedLead = 0xE0 | (kFirstUnconvertedCodePoint >> 12);
constexpr Byte kUnconvertedFirstSecond = 0x80 | ((kFirstUnconvertedCodePoint >> 6) & 0x3F);
constexpr Byte kUnconvertedLastSecond = 0x80 | ((kLastUnconvertedCodePoint >> 6) & 0x3F);
static_assert((kFirstUnconvertedCodePoint & 0x3F) == 0 && (kLastUnconvertedCodePoint & 0x3F) == 0x3F,
              "the block is whole second bytes");
static_assert((kFirstUnconvertedCodePoint >> 12) == (kLastUnconvertedCodePoint >> 12));

// The length of the strict UTF-8 sequence at `at` that `is_utf8_as_is`
// accepts, or 0.
std::ptrdiff_t accepted_sequence(const Byte* at, const Byte* end) {
    const Byte lead = at[0];
    const std::ptrdiff_t left = end - at;
    if (lead < 0xC2) {
        return 0;  // a continuation byte, or the lead of an overlong form
    }
    if (lead < 0xE0) {
        return left >= 2 && is_continuation(at[1]) ? 2 : 0;
    }
    if (lead < 0xF0) {
        if (left < 3 || !is_continuation(at[1]) || !is_continuation(at[2])) {
            return 0;
        }
        const Byte second = at[1];
        if ((lead == 0xE0 && second < 0xA0) ||   // overlong
            (lead == 0xED && second >= 0xA0) ||  // a surrogate
            (lead == kUnconvertedLead && second >= kUnconvertedFirstSecond &&
             second <= kUnconvertedLastSecond)) {
            return 0;
        }
        return 3;
    }
    if (lead < 0xF5) {
        if (left < 4 || !is_continuation(at[1]) || !is_continuation(at[2]) || !is_continuation(at[3])) {
            return 0;
        }
        if ((lead == 0xF0 && at[1] < 0x90) ||   // overlong
            (lead == 0xF4 && at[1] >= 0x90)) {  // above U+10FFFF
            return 0;
        }
        return 4;
    }
    return 0;
}

// Whether the four bytes at `at` begin with a three-byte sequence whose lead
// is none of E0, ED and EE, the leads whose second byte needs a closer look:
// Chinese text is mostly such sequences, checked here with one load.
bool is_plain_three_byte_sequence(const Byte* at) {
    std::uint32_t word = 0;
    std::memcpy(&word, at, sizeof word);
    const Byte lead = at[0];
    // The byte order of the load does not matter: the same mask is built
    // from the same bytes.
    std::uint32_t mask = 0;
    std::uint32_t expected = 0;
    const Byte mask_bytes[4] = {0xF0, 0xC0, 0xC0, 0x00};
    const Byte expected_bytes[4] = {0xE0, 0x80, 0x80, 0x00};
    std::memcpy(&mask, mask_bytes, sizeof mask);
    std::memcpy(&expected, expected_bytes, sizeof expected);
    return (word & mask) == expected && lead != 0xE0 && lead != 0xED && lead != kUnconvertedLead;
}

}  // namespace

bool is_utf8_as_is(std::string_view bytes) {
    const auto* at = reinterpret_cast<const Byte*>(bytes.data());
    const Byte* const end = at + bytes.size();
    for (;;) {
        at = skip_ascii(at, end);
        if (at == end) {
            return true;
        }
        // Characters outside ASCII come in runs (a Chinese title).
        do {
            if (end - at >= 4 && is_plain_three_byte_sequence(at)) {
                at += 3;
                continue;
            }
            const std::ptrdiff_t length = accepted_sequence(at, end);
            if (length == 0) {
                return false;
            }
            at += length;
        } while (at != end && *at >= 0x80);
    }
}

Utf8ToGb18030::Utf8ToGb18030() : converter_(std::make_unique<IconvConverter>("GB18030", "UTF-8")) {}

Utf8ToGb18030::~Utf8ToGb18030() = default;

void Utf8ToGb18030::append(std::string_view utf8, std::string& out) {
    const auto* const begin = reinterpret_cast<const Byte*>(utf8.data());
    const Byte* const end = begin + utf8.size();
    const Byte* at = begin;
    while (at != end) {
        const Byte* const other = skip_ascii(at, end);
        out.append(utf8.substr(static_cast<std::size_t>(at - begin), static_cast<std::size_t>(other - at)));
        at = other;
        const Byte* run_end = at;
        while (run_end != end && *run_end >= 0x80) {
            ++run_end;
        }
        if (run_end == at) {
            continue;
        }
        const std::string_view run =
            utf8.substr(static_cast<std::size_t>(at - begin), static_cast<std::size_t>(run_end - at));
        // No character takes more than twice its UTF-8 length in GB18030.
        const std::size_t written = out.size();
        out.resize(written + 2 * run.size());
        char* in = const_cast<char*>(run.data());
        std::size_t in_left = run.size();
        char* out_at = out.data() + written;
        std::size_t out_left = 2 * run.size();
        if (converter_->is_open() &&
            converter_->convert(&in, &in_left, &out_at, &out_left) != IconvConverter::kFailed) {
            out.resize(out.size() - out_left);
        } else {
            converter_->reset();
            out.resize(written);
            out.append(utf8_to_gb18030(run));
        }
        at = run_end;
    }
}

Text Utf8ToGb18030::convert(std::string_view utf8) {
    Text out;
    append(utf8, out);
    return out;
}

}  // namespace tavrin
