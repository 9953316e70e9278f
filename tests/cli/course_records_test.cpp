// The JSON records of `course`, written a piece at a time, are the bytes of
// the whole record made one line by json_line.

#include "cli/course_records.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/shown_text.h"

namespace tavrin::test {
namespace {

std::string json_record(const LessonCells& lesson, std::string_view link, const LineAddress& line,
                        const FetchResult& fetched) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    {
        Utf8LineWriter out(stream);
        CourseRecordWriter records(CourseFormat::json, 1, out);
        records.write(0, lesson, link, line, fetched);
    }
    std::fclose(stream);
    std::string written(buffer, size);
    std::free(buffer);
    return written;
}

TEST(JsonRecord, AnyTitleIsWrittenAsJsonLineWritesItWhole) {
    // Quotes, backslashes, controls of both kinds, a DEL, bytes that are not
    // UTF-8 and characters of every length, long enough to be escaped in many
    // pieces, with pieces ending everywhere among them.
    const std::vector<std::string> parts = {"课",       "\"",   "\\", "\x1B", "\u0085", "\x7F",
                                            "\xE4\xB8", "\xFF", "a",  "\t",   "😀",      "\r\n"};
    std::string title;
    for (std::size_t i = 0; title.size() < 700'000; ++i) {
        title += parts[(i * 5 + i / 7) % parts.size()];
    }
    const std::vector<std::string> titles = {"", "函数与极限", title};
    FetchResult failed;
    failed.failure = FetchFailure::broken_read;
    failed.attempts = 3;

    for (const std::string& lesson_title : titles) {
        const LessonCells lesson{"第1课", lesson_title, "/lesson/1"};
        const std::string link = "http://www.tavrin.com/lesson/1";
        const nlohmann::ordered_json found = {{"number", "第1课"},
                                              {"title", lesson_title},
                                              {"link", "http://www.tavrin.com/lesson/1"},
                                              {"address", "http://res.tavrin.com/resources/1.mp4"}};
        nlohmann::ordered_json missing = found;
        missing["address"] = "";
        missing["error"] = "connection broken, page incomplete, 3 attempts";

        EXPECT_TRUE(json_record(lesson, link, LineAddress{"http://res.tavrin.com/resources/1.mp4"},
                                FetchResult{}) == json_line(found) + "\n")
            << lesson_title.size();
        EXPECT_TRUE(json_record(lesson, link, LineAddress{}, failed) == json_line(missing) + "\n")
            << lesson_title.size();
    }
}

}  // namespace
}  // namespace tavrin::test
