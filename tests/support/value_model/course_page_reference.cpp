#include "support/value_model/course_page_reference.h"

#include "listing/lesson_pattern.h"
#include "support/value_model/charset.h"
#include "support/value_model/display_encoding.h"

namespace tavrin::test {

ReferenceReading read_course_page_through_gb18030(std::string_view page, const PageResponse& response,
                                                  const Site& site) {
    const PageCharsetDecision decision = decide_page_charset(page, response);
    const std::string_view read = page.substr(0, decision.length);
    ByteSet in_gb18030;
    if (decision.charset == PageCharset::utf8) {
        in_gb18030 = convert_charset(read, "UTF-8", "GB18030");
    } else if (decision.charset == PageCharset::gb18030) {
        in_gb18030 = ByteSet(read);
    }
    ReferenceReading reading;
    reading.text = text_from_bytes(in_gb18030);
    const Text& text = reading.text;
    const Pattern& pattern = lesson_pattern().expression;
    pattern.for_each_match(text, {}, [&](const MatchRecord& match) {
        reading.rows.push_back(
            ReferenceRow{Text(match_group_view(match, text, 1)), Text(match_group_view(match, text, 3)),
                         text_concat({utf8_to_gb18030(site.origin), match_group_view(match, text, 2)})});
        reading.match_ends.push_back(
            static_cast<std::size_t>(match.groups[0].offset + match.groups[0].length));
    });
    const bool readable =
        decision.charset != PageCharset::neither && !(in_gb18030.empty() && decision.length > 0);
    if (page.empty()) {
        reading.outcome = CoursePageOutcome::nothing_fetched;
    } else if (!readable) {
        reading.outcome = CoursePageOutcome::not_convertible;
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
