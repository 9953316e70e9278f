#include "cli/course_records.h"

#include <nlohmann/json.hpp>

#include <string>

#include "cli/fetch_failure_words.h"
#include "cli/shown_text.h"

namespace tavrin {

CourseRecordWriter::CourseRecordWriter(CourseFormat format, std::size_t lesson_count, Utf8LineWriter& out)
    : format_(format), out_(out), file_names_(lesson_count) {
    if (format_ == CourseFormat::m3u) {
        out_.append("#EXTM3U");
        out_.end_line();
    }
}

void CourseRecordWriter::write(std::size_t index, const LessonRow& lesson, const std::string& address,
                               const FetchResult& fetched) {
    switch (format_) {
        case CourseFormat::tsv:
            write_tsv(lesson, address);
            return;
        case CourseFormat::json:
            write_json(lesson, address, fetched);
            return;
        case CourseFormat::aria2:
            write_aria2(index, lesson, address);
            return;
        case CourseFormat::m3u:
            write_m3u(index, lesson, address);
            return;
    }
}

void CourseRecordWriter::write_tsv(const LessonRow& lesson, const std::string& address) {
    out_.append_cell(lesson.number);
    out_.append("\t");
    out_.append_cell(lesson.title);
    out_.append("\t");
    out_.append_cell(lesson.link);
    out_.append("\t");
    out_.append_cell(address);
    out_.end_line();
}

void CourseRecordWriter::write_json(const LessonRow& lesson, const std::string& address,
                                    const FetchResult& fetched) {
    // Keys in the order a person reads them; JSON keeps line breaks and tabs
    // as escapes, so the texts are given whole.
    nlohmann::ordered_json record = {
        {"number", lesson.number}, {"title", lesson.title}, {"link", lesson.link}, {"address", address}};
    const std::string error = unresolved_line_words(address, fetched);
    if (!error.empty()) {
        record["error"] = error;
    }
    out_.append_utf8(json_line(record));
    out_.end_line();
}

void CourseRecordWriter::write_aria2(std::size_t index, const LessonRow& lesson, const std::string& address) {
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
    // aria2c would otherwise read a resource answered as a metalink or a
    // torrent and download whatever that names: the download server, not the
    // course page, would choose the files and their names.
    out_.append("  follow-metalink=false");
    out_.end_line();
    out_.append("  follow-torrent=false");
    out_.end_line();
}

void CourseRecordWriter::write_m3u(std::size_t index, const LessonRow& lesson, const std::string& address) {
    if (address.empty()) {
        return;  // nothing to play; standard error says why
    }
    // The title is the lesson's file name without its extension: one line,
    // cleaned as file names are, and in lesson order when sorted.
    out_.append("#EXTINF:-1,");
    out_.append_cell(file_names_.stem(index + 1, lesson.number, lesson.title));
    out_.end_line();
    out_.append_cell(address);
    out_.end_line();
}

}  // namespace tavrin
