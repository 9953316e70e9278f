#include "cli/course_records.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "cli/fetch_failure_words.h"
#include "cli/shown_text.h"
#include "handoff/download_lists.h"
#include "text/utf8.h"

namespace tavrin {

CourseRecordWriter::CourseRecordWriter(CourseFormat format, std::size_t lesson_count, Utf8LineWriter& out,
                                       const CookieJar* passed_cookies)
    : format_(format), out_(out), file_names_(lesson_count), passed_cookies_(passed_cookies) {
    if (format_ == CourseFormat::m3u) {
        out_.append_utf8(download_list_start(DownloadList::m3u));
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
    const std::string file_name = file_names_.name(index + 1, lesson.number, lesson.title, address);
    std::string entry;
    const std::string cookies =
        passed_cookies_ != nullptr ? cookie_header_for(*passed_cookies_, address) : std::string();
    append_download_entry(entry, DownloadList::aria2, {address, file_name, {}, cookies});
    out_.append_utf8(entry);
}

void CourseRecordWriter::write_m3u(std::size_t index, const LessonCells& lesson, const std::string& address) {
    if (address.empty()) {
        return;  // nothing to play; standard error says why
    }
    const std::string title = file_names_.stem(index + 1, lesson.number, lesson.title);
    std::string entry;
    append_download_entry(entry, DownloadList::m3u, {address, {}, title});
    out_.append_utf8(entry);
}

}  // namespace tavrin
