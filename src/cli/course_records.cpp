#include "cli/course_records.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "cli/fetch_failure_words.h"
#include "cli/shown_text.h"
#include "text/utf8.h"

namespace tavrin {

CourseRecordWriter::CourseRecordWriter(CourseFormat format, std::size_t lesson_count, Utf8LineWriter& out)
    : format_(format), out_(out), file_names_(lesson_count) {
    if (format_ == CourseFormat::m3u) {
        out_.append("#EXTM3U");
        out_.end_line();
    }
}

void CourseRecordWriter::write(std::size_t index, const LessonCells& lesson, std::string_view link,
                               const LineAddress& line, const FetchResult& fetched) {
    switch (format_) {
        case CourseFormat::tsv:
            write_tsv(lesson, link, line.address);
            return;
        case CourseFormat::json:
            write_json(lesson, link, line, fetched);
            return;
        case CourseFormat::aria2:
            write_aria2(index, lesson, line.address);
            return;
        case CourseFormat::m3u:
            write_m3u(index, lesson, line.address);
            return;
    }
}

void CourseRecordWriter::write_tsv(const LessonCells& lesson, std::string_view link,
                                   const std::string& address) {
    out_.append_cell(lesson.number);
    out_.append("\t");
    out_.append_cell(lesson.title);
    out_.append("\t");
    out_.append_cell(link);
    out_.append("\t");
    out_.append_cell(address);
    out_.end_line();
}

namespace {

// `text` as a JSON string, quotes included, as `json_line` writes it. It is
// escaped a piece at a time, each piece ending before a character begins: a
// string is escaped character by character, so the pieces give the bytes of
// the whole, and a title of many megabytes is never held twice more.
void append_json_string(Utf8LineWriter& out, std::string_view text) {
    constexpr std::size_t kPiece = 64 * 1024;
    out.append_utf8("\"");
    while (!text.empty()) {
        std::size_t cut = utf8_prefix(text, kPiece).size();
        if (cut == 0) {
            cut = std::min(text.size(), kPiece);  // no character begins here: each byte is one of its own
        }
        const std::string escaped = json_line(nlohmann::ordered_json(std::string(text.substr(0, cut))));
        out.append_utf8(std::string_view(escaped).substr(1, escaped.size() - 2));
        text.remove_prefix(cut);
    }
    out.append_utf8("\"");
}

}  // namespace

void CourseRecordWriter::write_json(const LessonCells& lesson, std::string_view link, const LineAddress& line,
                                    const FetchResult& fetched) {
    // Keys in the order a person reads them; JSON keeps line breaks and tabs
    // as escapes, so the texts are given whole.
    const std::string error = unresolved_line_words(line, fetched);
    out_.append_utf8("{\"number\":");
    append_json_string(out_, lesson.number);
    out_.append_utf8(",\"title\":");
    append_json_string(out_, lesson.title);
    out_.append_utf8(",\"link\":");
    append_json_string(out_, link);
    out_.append_utf8(",\"address\":");
    append_json_string(out_, line.address);
    if (!error.empty()) {
        out_.append_utf8(",\"error\":");
        append_json_string(out_, error);
    }
    out_.append_utf8("}");
    out_.end_line();
}

void CourseRecordWriter::write_aria2(std::size_t index, const LessonCells& lesson,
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
    // aria2c would otherwise read a resource answered as a metalink or a
    // torrent and download whatever that names: the download server, not the
    // course page, would choose the files and their names.
    out_.append("  follow-metalink=false");
    out_.end_line();
    out_.append("  follow-torrent=false");
    out_.end_line();
}

void CourseRecordWriter::write_m3u(std::size_t index, const LessonCells& lesson, const std::string& address) {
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
