// Character-set conversion of the value model and the reading of a page's
// bytes, on any bytes: nothing crashes; valid UTF-8 always converts and a
// conversion that succeeds comes back to the same bytes; the program's
// GB18030 encoder gives the model's forms, and its decoder reads as the
// Encoding Standard's steps read, one step of its walk by sequences for each
// character they give; no page is refused:
// its text is always valid UTF-8 without a zero byte; a valid UTF-8 page that
// declares nothing is read as it stands; a page is read as it declares; the
// encoding is chosen as the value model chooses it the long way, and a
// choice made on the first bytes is the one the whole page gives; a page cut
// inside its last character by a broken transfer is read without it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "support/value_model/browser_gb18030.h"
#include "support/value_model/charset.h"
#include "support/value_model/display_encoding.h"
#include "support/value_model/encoding_choice_reference.h"
#include "text/declared_charset.h"
#include "text/gb18030.h"
#include "text/gb18030_decoder.h"
#include "text/page_text.h"
#include "text/utf8.h"

namespace tavrin::test {
namespace {

void check_from_utf8(const ByteSet& data) {
    const ByteSet gb = convert_charset(data, "UTF-8", "GB18030");
    if (!is_utf8(data)) {
        FUZZ_EXPECT(gb.empty(), "\"" + escaped(data) + "\" is not UTF-8 but converted");
        return;
    }
    FUZZ_EXPECT(!gb.empty() || data.empty(), "valid UTF-8 \"" + escaped(data) + "\" did not convert");
    if (gb.empty()) {
        return;
    }
    FUZZ_EXPECT(is_valid_in_charset(gb, "GB18030"),
                "the GB18030 form of \"" + escaped(data) + "\" is invalid");
    const ByteSet back = convert_charset(gb, "GB18030", "UTF-8");
    FUZZ_EXPECT(back == data,
                "\"" + escaped(data) + "\" came back from GB18030 as \"" + escaped(back) + "\"");
}

void check_from_gb18030(const ByteSet& data) {
    const bool valid = is_valid_in_charset(data, "GB18030");
    const ByteSet utf8 = convert_charset(data, "GB18030", "UTF-8");
    FUZZ_EXPECT(valid == (!utf8.empty() || data.empty()),
                "is_valid_in_charset and convert_charset disagree on \"" + escaped(data) + "\"");
    if (!valid) {
        return;
    }
    FUZZ_EXPECT(is_gb18030_shaped(data), "\"" + escaped(data) + "\" passed as GB18030 without its shape");
    if (utf8.empty()) {
        return;
    }
    FUZZ_EXPECT(is_utf8(utf8), "GB18030 \"" + escaped(data) + "\" gave invalid UTF-8");
    const ByteSet back = convert_charset(utf8, "UTF-8", "GB18030");
    FUZZ_EXPECT(back == data, "GB18030 \"" + escaped(data) + "\" came back as \"" + escaped(back) + "\"");
}

// Showing a text never fails and always gives valid text in the other set.
void check_display(const ByteSet& data) {
    const std::string shown = gb18030_to_utf8(data);
    FUZZ_EXPECT(is_utf8(shown), "\"" + escaped(data) + "\" shows as invalid UTF-8");
    if (is_valid_in_charset(data, "GB18030")) {
        FUZZ_EXPECT(shown == convert_charset(data, "GB18030", "UTF-8"),
                    "valid GB18030 \"" + escaped(data) + "\" shows other than it converts");
    }
    const Text typed = utf8_to_gb18030(data);
    FUZZ_EXPECT(is_valid_in_charset(typed, "GB18030"),
                "\"" + escaped(data) + "\" typed in gives invalid GB18030 \"" + escaped(typed) + "\"");
    if (is_utf8(data)) {
        FUZZ_EXPECT(typed == convert_charset(data, "UTF-8", "GB18030"),
                    "valid UTF-8 \"" + escaped(data) + "\" typed in differs from its conversion");
    }
}

// The program's GB18030 both ways, against the references.
void check_program_gb18030(const ByteSet& data) {
    FUZZ_EXPECT(encode_gb18030(data).view() == utf8_to_gb18030(data),
                "\"" + escaped(data) + "\" is encoded other than the model encodes it");
    std::string decoded;
    const Replaced replaced = append_gb18030_lossy(data, &decoded);
    const std::u32string standard = browser_gb18030_decode(data);
    std::string expected;
    for (const char32_t c : standard) {
        append_utf8(expected, c);
    }
    FUZZ_EXPECT(decoded == expected, "\"" + escaped(data) + "\" is decoded other than the standard decodes it");
    const Replaced counted = append_gb18030_lossy(data, nullptr);
    FUZZ_EXPECT(counted.sequences == replaced.sequences && counted.bytes == replaced.bytes,
                "counting \"" + escaped(data) + "\" counts other than decoding replaces");
    std::size_t steps = 0;
    for (std::string_view rest = data; !rest.empty(); ++steps) {
        const Gb18030Sequence sequence = gb18030_sequence(rest);
        rest.remove_prefix(sequence.kind == Gb18030Sequence::Kind::unfinished ? rest.size() : sequence.length);
    }
    FUZZ_EXPECT(steps == standard.size(),
                "the walk over \"" + escaped(data) + "\" takes other steps than the standard's characters");
}

// The text a page gives, whatever its bytes.
void check_page_text(const ByteSet& data) {
    for (const char* content_type : {"", "text/html; charset=utf-8", "text/html; charset=gbk"}) {
        for (const bool whole : {true, false}) {
            const PageText read = read_page_text(Bytes(data), PageResponse{content_type, whole});
            FUZZ_EXPECT(is_utf8(read.text) && read.text.find('\0') == std::string::npos,
                        "page \"" + escaped(data) + "\" gave a text that is not clean UTF-8");
            FUZZ_EXPECT(read.replaced.bytes <= data.size() && read.replaced.sequences <= read.replaced.bytes,
                        "page \"" + escaped(data) + "\" replaced more than it holds");
        }
    }
    std::string shown_zeros;
    for (const char c : data) {
        shown_zeros += c == '\0' ? std::string("\xEF\xBF\xBD") : std::string(1, c);
    }
    const bool marked =
        data.starts_with("\xEF\xBB\xBF") || data.starts_with("\xFE\xFF") || data.starts_with("\xFF\xFE");
    if (is_utf8(data) && !marked) {
        const PageText declared_utf8 = read_page_text(Bytes(data), PageResponse{"text/html; charset=utf-8"});
        FUZZ_EXPECT(declared_utf8.text == shown_zeros && declared_utf8.replaced.bytes == 0,
                    "valid UTF-8 page \"" + escaped(data) + "\" is not read as it stands");
        if (decide_page_encoding(data, {}).encoding == PageEncoding::utf8) {
            FUZZ_EXPECT(read_page_text(Bytes(data), {}).text == shown_zeros,
                        "valid UTF-8 page \"" + escaped(data) + "\" is not read as it stands");
        }
    }
    if (!marked) {
        FUZZ_EXPECT(decide_page_encoding(data, PageResponse{"text/html; charset=utf-8"}).encoding ==
                            PageEncoding::utf8 &&
                        decide_page_encoding(data, PageResponse{"text/html; charset=gbk"}).encoding ==
                            PageEncoding::gb18030,
                    "page \"" + escaped(data) + "\" is not read as it declares");
    }
}

// The program's choice of encoding is the reference's; and where the
// declaration decides on the page's first bytes, it decides what the whole
// page does.
void check_choice(const ByteSet& data) {
    for (const char* content_type : {"", "text/html; charset=foo", "text/html; charset=big5"}) {
        const PageResponse response{content_type};
        const PageDecision program = decide_page_encoding(data, response);
        const PageDecision reference = choose_page_encoding(data, response);
        FUZZ_EXPECT(program.encoding == reference.encoding &&
                        program.byte_order_mark == reference.byte_order_mark &&
                        program.unread_declaration == reference.unread_declaration,
                    "page \"" + escaped(data) + "\" (" + content_type + ") is read as " +
                        std::string(encoding_name(program.encoding)) + ", the reference reads it as " +
                        std::string(encoding_name(reference.encoding)));
        const PageDeclaration whole = declared_page_encoding(data, response, true);
        for (std::size_t size = 0; size < data.size(); size += 1 + size / 2) {
            const PageDeclaration part =
                declared_page_encoding(std::string_view(data).substr(0, size), response, false);
            FUZZ_EXPECT(
                part.state == DeclarationState::need_more_bytes ||
                    (part.encoding == whole.encoding && part.unread_declaration == whole.unread_declaration),
                "the first " + std::to_string(size) + " bytes of \"" + escaped(data) +
                    "\" decide otherwise than the whole page");
        }
    }
}

// A page whose transfer broke off inside its last character is read as
// UTF-8 without it.
void check_cut_page(const ByteSet& data) {
    const std::string_view kept = without_cut_character(data);
    if (kept.size() == data.size() || data.empty() || data.starts_with("\xEF\xBB\xBF") ||
        declared_encoding(data, "", true).encoding) {
        return;
    }
    const PageText read = read_page_text(Bytes(data), PageResponse{"", false});
    std::string expected;
    for (const char c : kept) {
        expected += c == '\0' ? std::string("\xEF\xBF\xBD") : std::string(1, c);
    }
    FUZZ_EXPECT(read.encoding == PageEncoding::utf8 && read.text == expected,
                "UTF-8 page \"" + escaped(data) + "\" cut inside its last character was not read without it");
}

}  // namespace
}  // namespace tavrin::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrin::test;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    check_from_utf8(bytes);
    check_from_gb18030(bytes);
    check_display(bytes);
    check_program_gb18030(bytes);
    check_page_text(bytes);
    check_choice(bytes);
    check_cut_page(bytes);
    return 0;
}
