#include "support/value_model/course_page_reference.h"

#include "listing/lesson_pattern.h"
#include "support/plain_search/plain_search.h"
#include "support/value_model/charset.h"
#include "support/value_model/display_encoding.h"
#include "support/value_model/encoding_choice_reference.h"

namespace tavrin::test {

ReferenceReading read_course_page_through_gb18030(std::string_view page, const PageResponse& response,
                                                  const Site& site) {
    // The page's encoding is chosen the long way and the page decoded by the
    // program's decoders; from there on the model holds it in GB18030.
    const PageText decoded = read_page_as_chosen(page, response);
    ReferenceReading reading;
    reading.text = text_from_bytes(convert_charset(decoded.text, "UTF-8", "GB18030"));
    const Text& text = reading.text;
    // The lesson pattern as any expression is searched, not by its pieces.
    static const PlainSearch search(kLessonPattern);
    search.for_each_match(text, [&](const MatchRecord& match) {
        reading.rows.push_back(
            ReferenceRow{Text(match_group_view(match, text, 1)), Text(match_group_view(match, text, 3)),
                         text_concat({utf8_to_gb18030(site.origin), match_group_view(match, text, 2)})});
        reading.match_ends.push_back(
            static_cast<std::size_t>(match.groups[0].offset + match.groups[0].length));
    });
    if (page.empty()) {
        reading.outcome = CoursePageOutcome::nothing_fetched;
    } else {
        reading.outcome =
            reading.rows.empty() ? CoursePageOutcome::no_lessons : CoursePageOutcome::lessons_found;
    }
    return reading;
}

ReferenceRow in_gb18030(const LessonRow& row) {
    return ReferenceRow{utf8_to_gb18030(row.number), utf8_to_gb18030(row.title), utf8_to_gb18030(row.link)};
}

}  // namespace tavrin::test
