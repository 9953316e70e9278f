#pragma once
// The records of `tavrin-links-cli course`, one per lesson, in the chosen
// format.

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/console.h"
#include "cookies/cookie_jar.h"
#include "handoff/lesson_file_names.h"
#include "listing/course_page.h"
#include "net/fetch_result.h"
#include "resolve/download_address.h"

namespace tavrin {

enum class CourseFormat {
    tsv,    // number, title, link and address, tab-separated
    json,   // one object a line: number, title, link, address, error
    aria2,  // an input file for aria2c: the address, then "  out=" and a file name, and
            // "  follow-metalink=false" and "  follow-torrent=false"
    m3u,    // an M3U8 playlist: "#EXTINF:-1," and a title, then the address
};

class CourseRecordWriter {
public:
    // Writes what comes before the records: the playlist's "#EXTM3U".
    // With `passed_cookies`, each aria2 entry carries the Cookie header its
    // address gets from them (the user asked for it with --pass-cookies).
    CourseRecordWriter(CourseFormat format, std::size_t lesson_count, Utf8LineWriter& out,
                       const CookieJar* passed_cookies = nullptr);

    // The record of the lesson at `index` (0-based, page order), whose link
    // is `link` and whose page gave `line` (an empty address when none) and
    // was fetched as `fetched` says. The aria2 and m3u formats leave out a
    // lesson without an address.
    void write(std::size_t index, const LessonCells& lesson, std::string_view link, const LineAddress& line,
               const FetchResult& fetched);

private:
    void write_tsv(const LessonCells& lesson, std::string_view link, const std::string& address);
    void write_json(const LessonCells& lesson, std::string_view link, const LineAddress& line,
                    const FetchResult& fetched);
    void write_aria2(std::size_t index, const LessonCells& lesson, const std::string& address);
    void write_m3u(std::size_t index, const LessonCells& lesson, const std::string& address);

    CourseFormat format_;
    Utf8LineWriter& out_;
    LessonFileNames file_names_;
    const CookieJar* passed_cookies_;
};

}  // namespace tavrin
