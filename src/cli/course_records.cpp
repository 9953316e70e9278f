#include "cli/course_records.h"

#include <nlohmann/json.hpp>

#include <string>

#include "cli/fetch_failure_words.h"
#include "cli/shown_text.h"
#include "text/display_encoding.h"

namespace tavrin {

void CourseRecordWriter::write(std::size_t index, const LessonRow& lesson, const LineResolution& resolution) {
    const Text& address = resolution.address;
    switch (format_) {
        case CourseFormat::tsv:
            write_tsv(lesson, address);
            return;
        case CourseFormat::json:
            write_json(lesson, address, resolution);
            return;
        case CourseFormat::aria2:
            write_aria2(index, lesson, address);
            return;
    }
}

void CourseRecordWriter::write_tsv(const LessonRow& lesson, const Text& address) {
    out_.append_cell(lesson.number);
    out_.append("\t");
    out_.append_cell(lesson.title);
    out_.append("\t");
    out_.append_cell(lesson.link);
    out_.append("\t");
    out_.append_cell(address);
    out_.end_line();
}

void CourseRecordWriter::write_json(const LessonRow& lesson, const Text& address,
                                    const LineResolution& resolution) {
    // Keys in the order a person reads them; JSON keeps line breaks and tabs
    // as escapes, so the texts are given whole.
    nlohmann::ordered_json record = {{"number", json_text(lesson.number)},
                                     {"title", json_text(lesson.title)},
                                     {"link", json_text(lesson.link)},
                                     {"address", json_text(address)}};
    const std::string error = unresolved_line_words(resolution);
    if (!error.empty()) {
        record["error"] = error;
    }
    out_.append_utf8(json_line(record));
    out_.end_line();
}

void CourseRecordWriter::write_aria2(std::size_t index, const LessonRow& lesson, const Text& address) {
    if (address.empty()) {
        return;  // nothing to download; standard error says why
    }
    out_.append_cell(address);
    out_.end_line();
    // A file name has its own rule for control characters (they become
    // spaces), so its parts are converted as they stand.
    out_.append("  out=");
    out_.append_utf8(file_names_.name(index + 1, gb18030_to_utf8(lesson.number),
                                      gb18030_to_utf8(lesson.title), gb18030_to_utf8(address)));
    out_.end_line();
}

}  // namespace tavrin
