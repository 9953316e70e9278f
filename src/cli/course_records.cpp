#include "cli/course_records.h"

#include <nlohmann/json.hpp>

#include <string>

#include "cli/fetch_failure_words.h"
#include "cli/shown_text.h"

namespace tavrin {

void CourseRecordWriter::write(std::size_t index, const LessonRecord& lesson, const LineAddress& line,
                               const FetchResult& fetched) {
    switch (format_) {
        case CourseFormat::tsv:
            write_tsv(lesson, line.address);
            return;
        case CourseFormat::json:
            write_json(lesson, line, fetched);
            return;
        case CourseFormat::aria2:
            write_aria2(index, lesson, line.address);
            return;
    }
}

void CourseRecordWriter::write_tsv(const LessonRecord& lesson, const std::string& address) {
    out_.append_cell(lesson.number);
    out_.append("\t");
    out_.append_cell(lesson.title);
    out_.append("\t");
    out_.append_cell(lesson.link);
    out_.append("\t");
    out_.append_cell(address);
    out_.end_line();
}

void CourseRecordWriter::write_json(const LessonRecord& lesson, const LineAddress& line,
                                    const FetchResult& fetched) {
    // Keys in the order a person reads them; JSON keeps line breaks and tabs
    // as escapes, so the texts are given whole.
    nlohmann::ordered_json record = {
        {"number", lesson.number}, {"title", lesson.title}, {"link", lesson.link}, {"address", line.address}};
    const std::string error = unresolved_line_words(line, fetched);
    if (!error.empty()) {
        record["error"] = error;
    }
    out_.append_utf8(json_line(record));
    out_.end_line();
}

void CourseRecordWriter::write_aria2(std::size_t index, const LessonRecord& lesson,
                                     const std::string& address) {
    if (address.empty()) {
        return;  // nothing to download; standard error says why
    }
    out_.append_cell(address);
    out_.end_line();
    // A file name has its own rule for control characters (they become
    // spaces), so its parts are given as they stand.
    out_.append("  out=");
    out_.append_utf8(file_names_.name(index + 1, lesson.number, lesson.title, address));
    out_.end_line();
}

}  // namespace tavrin
