// Character-set conversion and the decision of how a course page is read, on
// any bytes: nothing crashes, valid UTF-8 always converts, a conversion that
// succeeds comes back to the same bytes, a page is read as GB18030 only when
// it cannot be read as UTF-8 and never when it declares UTF-8, and a page cut
// inside its last character by a broken transfer is read without it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "listing/course_page.h"
#include "text/charset.h"
#include "text/display_encoding.h"

namespace tavrin::fuzz {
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

// The page reader takes valid UTF-8 as UTF-8, falls back to GB18030 only for
// a page that is not, and holds the page once, up to its first zero byte: a
// UTF-8 page as fetched, a GB18030 page as it came. The road that converts a
// UTF-8 page first comes to the same outcome and to the same page read back.
void check_page_decision(const ByteSet& data) {
    CourseListingState state;
    const CoursePageRead read = load_course_page(state, data);
    CourseListingState converted;
    const CoursePageRead converted_read = load_course_page_through_gb18030(converted, data);
    FUZZ_EXPECT(read.outcome == converted_read.outcome,
                "\"" + escaped(data) + "\": the two roads came to different outcomes");
    if (data.empty()) {
        FUZZ_EXPECT(read.outcome == CoursePageOutcome::nothing_fetched,
                    "an empty page was not 'nothing fetched'");
        return;
    }
    if (is_utf8(data)) {
        FUZZ_EXPECT(state.course_page_encoding == PageEncoding::utf8 && state.course_page == up_to_zero(data),
                    "valid UTF-8 page \"" + escaped(data) + "\" is not held as fetched");
        const ByteSet utf8_form = convert_charset(data, "UTF-8", "GB18030");
        FUZZ_EXPECT(converted.course_page == up_to_zero(utf8_form),
                    "valid UTF-8 page \"" + escaped(data) + "\" was not converted on the longer road");
        FUZZ_EXPECT(gb18030_to_utf8(converted.course_page) == state.course_page,
                    "page \"" + escaped(data) + "\" held as fetched is not its converted form read back");
        return;
    }
    FUZZ_EXPECT(state.course_page_encoding == PageEncoding::gb18030 && state.course_page == converted.course_page,
                "page \"" + escaped(data) + "\" that is not UTF-8 is held other than the longer road holds it");
    if (read.outcome == CoursePageOutcome::not_convertible) {
        FUZZ_EXPECT(state.course_page.empty() && state.lesson_matches.empty(),
                    "page \"" + escaped(data) + "\" that no reading can use is kept");
    } else {
        FUZZ_EXPECT(is_valid_in_charset(data, "GB18030") && state.course_page == up_to_zero(data),
                    "page \"" + escaped(data) + "\" read as GB18030 is not valid GB18030 kept as it came");
    }
}

// A page that declares UTF-8 is never read as GB18030; a page whose transfer
// broke off inside its last character is read as UTF-8 without it.
void check_page_response(const ByteSet& data) {
    CourseListingState declared;
    load_course_page(declared, data, PageResponse{"text/html; charset=utf-8"});
    FUZZ_EXPECT(declared.course_page_encoding == PageEncoding::utf8 || declared.course_page.empty(),
                "page \"" + escaped(data) + "\" declares UTF-8 but was read as GB18030");

    const std::string_view kept = without_cut_character(data);
    if (kept.size() == data.size() || data.empty()) {
        return;
    }
    CourseListingState broken;
    load_course_page(broken, data, PageResponse{"", false});
    FUZZ_EXPECT(broken.course_page_encoding == PageEncoding::utf8 && broken.course_page == up_to_zero(kept),
                "UTF-8 page \"" + escaped(data) + "\" cut inside its last character was not read without it");
}

}  // namespace
}  // namespace tavrin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrin::fuzz;
    const tavrin::ByteSet bytes(reinterpret_cast<const char*>(data), size);
    check_from_utf8(bytes);
    check_from_gb18030(bytes);
    check_display(bytes);
    check_page_decision(bytes);
    check_page_response(bytes);
    return 0;
}
