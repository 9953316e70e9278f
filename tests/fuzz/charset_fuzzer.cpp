// Character-set conversion of the value model and the decision of how a page
// is read, on any bytes: nothing crashes, valid UTF-8 always converts, a
// conversion that succeeds comes back to the same bytes, a page is read as
// GB18030 only when it cannot be read as UTF-8 and never when it declares
// UTF-8, and a page cut inside its last character by a broken transfer is
// read without it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "listing/course_page.h"
#include "support/value_model/charset.h"
#include "support/value_model/display_encoding.h"
#include "text/page_text.h"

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

// The page is decoded once: valid UTF-8 as it stands, a page that is not
// UTF-8 as GB18030 only when it reads as GB18030 whole, and its text is then
// the text GB18030 converts to; a page that is neither lists nothing.
void check_page_decision(const ByteSet& data) {
    const PageCharsetDecision decision = decide_page_charset(data, {});
    const PageText decoded = decode_page(Bytes(data), decision);
    if (is_utf8(data)) {
        FUZZ_EXPECT(decision.charset == PageCharset::utf8 && decoded.text == data,
                    "valid UTF-8 page \"" + escaped(data) + "\" is not read as it stands");
        return;
    }
    switch (decision.charset) {
        case PageCharset::utf8:
            FUZZ_EXPECT(false, "page \"" + escaped(data) + "\" that is not UTF-8 was read as UTF-8");
            break;
        case PageCharset::gb18030:
            FUZZ_EXPECT(is_valid_in_charset(data, "GB18030") &&
                            decoded.text == convert_charset(data, "GB18030", "UTF-8"),
                        "page \"" + escaped(data) + "\" read as GB18030 is not its GB18030 text");
            break;
        case PageCharset::neither:
            FUZZ_EXPECT(decoded.text.empty(),
                        "page \"" + escaped(data) + "\" that no reading can use was read");
            FUZZ_EXPECT(read_course_page_lessons(Bytes(data), {}, [](const LessonCells&) {}).outcome ==
                            CoursePageOutcome::not_convertible,
                        "page \"" + escaped(data) + "\" that no reading can use is not said to be so");
            break;
    }
}

// A page that declares UTF-8 is never read as GB18030; a page whose transfer
// broke off inside its last character is read as UTF-8 without it.
void check_page_response(const ByteSet& data) {
    const PageCharsetDecision declared = decide_page_charset(data, PageResponse{"text/html; charset=utf-8"});
    FUZZ_EXPECT(declared.charset != PageCharset::gb18030,
                "page \"" + escaped(data) + "\" declares UTF-8 but was read as GB18030");

    const std::string_view kept = without_cut_character(data);
    if (kept.size() == data.size() || data.empty()) {
        return;
    }
    const PageCharsetDecision broken = decide_page_charset(data, PageResponse{"", false});
    FUZZ_EXPECT(broken.charset == PageCharset::utf8 && broken.length == kept.size(),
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
    check_page_decision(bytes);
    check_page_response(bytes);
    return 0;
}
