// Character-set conversion and the decision of how a course page is read, on
// any bytes: nothing crashes, valid UTF-8 always converts, a conversion that
// succeeds comes back to the same bytes, and a page is read as GB18030 only
// when it cannot be read as UTF-8; a page read as fetched is the converted
// page read back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "listing/course_page.h"
#include "text/charset.h"
#include "text/display_encoding.h"
#include "text/utf8_as_is.h"

namespace tavrin::fuzz {
namespace {

void check_from_utf8(const ByteSet& data) {
    const ByteSet gb = convert_charset(data, "UTF-8", "GB18030");
    if (!is_utf8(data)) {
        FUZZ_EXPECT(gb.empty(), "\"" + escaped(data) + "\" is not UTF-8 but converted");
        return;
    }
    if (is_utf8_the_converter_takes(data)) {
        FUZZ_EXPECT(!gb.empty() || data.empty(), "valid UTF-8 \"" + escaped(data) + "\" did not convert");
    }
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
    if (is_utf8_the_converter_takes(data)) {
        FUZZ_EXPECT(typed == convert_charset(data, "UTF-8", "GB18030"),
                    "valid UTF-8 \"" + escaped(data) + "\" typed in differs from its conversion");
    }
}

// The page reader takes valid UTF-8 as UTF-8, falls back to GB18030 only for
// a page that is not, and holds the page once, in the form it searched, up to
// its first zero byte: as fetched when the page reads the same through
// GB18030, otherwise converted. Both roads come to the same outcome.
void check_page_decision(const ByteSet& data) {
    CourseListingState state;
    const CoursePageRead read = load_course_page(state, data);
    CourseListingState converted;
    const CoursePageRead converted_read = load_course_page_through_gb18030(converted, data);
    FUZZ_EXPECT(read.outcome == converted_read.outcome,
                "\"" + escaped(data) + "\": the page read as fetched and converted came to other outcomes");
    FUZZ_EXPECT(converted.course_page_encoding == PageEncoding::gb18030,
                "the conversion held no GB18030 page");
    if (data.empty()) {
        FUZZ_EXPECT(read.outcome == CoursePageOutcome::nothing_fetched,
                    "an empty page was not 'nothing fetched'");
        return;
    }
    if (state.course_page_encoding == PageEncoding::utf8) {
        FUZZ_EXPECT(is_utf8_as_is(data) && state.course_page == up_to_zero(data),
                    "page \"" + escaped(data) + "\" held as fetched is not the fetched UTF-8");
        FUZZ_EXPECT(gb18030_to_utf8(converted.course_page) == state.course_page,
                    "page \"" + escaped(data) + "\" held as fetched is not its converted form read back");
    } else {
        FUZZ_EXPECT(!is_utf8_as_is(data), "page \"" + escaped(data) + "\" that reads the same was converted");
        FUZZ_EXPECT(state.course_page == converted.course_page,
                    "page \"" + escaped(data) + "\" is held other than the conversion holds it");
    }
    const ByteSet utf8_form = convert_charset(data, "UTF-8", "GB18030");
    const bool readable = read.outcome != CoursePageOutcome::not_convertible;
    FUZZ_EXPECT(readable == (!utf8_form.empty() || is_valid_in_charset(data, "GB18030")),
                "\"" + escaped(data) + "\": 'not convertible' for a page that converts, or the other way");
    if (!utf8_form.empty()) {
        FUZZ_EXPECT(converted.course_page == up_to_zero(utf8_form),
                    "UTF-8 page \"" + escaped(data) + "\" was not read as UTF-8");
    } else if (readable) {
        FUZZ_EXPECT(!is_utf8_the_converter_takes(data),
                    "UTF-8 page \"" + escaped(data) + "\" was read as GB18030");
        FUZZ_EXPECT(converted.course_page == up_to_zero(data),
                    "page \"" + escaped(data) + "\" read as GB18030 is not kept as it came");
    } else {
        FUZZ_EXPECT(state.course_page.empty() && state.lesson_matches.empty(),
                    "page \"" + escaped(data) + "\" that no reading can use is kept");
    }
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
    return 0;
}
