// The lines of `lessons` from a page read as it arrived must be the bytes
// that the reading through GB18030 gives.

#include "cli/lesson_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cli_pages.h"
#include "support/value_model/course_page_reference.h"
#include "support/value_model/display_encoding.h"

namespace tavrin::test {
namespace {

// Runs `write` with a stream and gives what it wrote, and whether writing
// went well.
template <class Write>
std::pair<std::string, bool> written_by(Write write) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    const bool written = write(stream);
    std::fclose(stream);
    std::string bytes(buffer, size);
    std::free(buffer);
    return {bytes, written};
}

// The road of `lessons`: each lesson written as the reading finds it.
std::string lines_as_read(const std::string& page) {
    return written_by([&](std::FILE* stream) {
               LessonLineWriter lines(stream, kTavrinSite);
               read_course_page_lessons(Bytes(page), {},
                                        [&](const LessonCells& cells) { lines.write(cells); });
               return lines.finish();
           })
        .first;
}

// The same lines written from the rows that the reading through GB18030
// gives, each cell shown as UTF-8 at the end.
std::string lines_through_gb18030(const std::string& page) {
    const ReferenceReading reading = read_course_page_through_gb18030(page, {}, kTavrinSite);
    return written_by([&](std::FILE* stream) {
               Utf8LineWriter out(stream);
               for (const ReferenceRow& row : reading.rows) {
                   out.append_cell(gb18030_to_utf8(row.number));
                   out.append("\t");
                   out.append_cell(gb18030_to_utf8(row.title));
                   out.append("\t");
                   out.append_cell(gb18030_to_utf8(row.link));
                   out.end_line();
               }
               out.flush();
               return !out.failed();
           })
        .first;
}

TEST(LessonLines, ThePrintedBytesOfBothRoadsAreTheSame) {
    const std::vector<std::string> parts{
        lesson_entry("第1课", "/lesson/1", "函数与极限"),
        lesson_entry("第\r\n2课", "/lesson/2", "导数\r\n的\r应用\n\t"),
        lesson_entry("", "/lesson/中文?x=1", "\xF0\x9F\x98\x80 \xC2\xA9 \xEF\xBB\xBF"),
        lesson_entry("3", "/lesson/3\r\n", "\r"),
        "<span class=\"kc_ls\">",
        "\" class=\"f_l thumbnail\">",
        "<span>",
        "中",
        "\xEE\x9E\x80",  // the block that the converter refuses in part
        "\xD6\xD0",      // GBK
        "\xFF",
        "\xE4\xB8",  // cut short
        std::string(1, '\0'),
        "\r\n",
        "\t",
    };
    std::mt19937 random(1999);
    std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    int as_is_with_lines = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string entries;
        for (int n = length(random); n > 0; --n) {
            entries += parts[pick(random)];
        }
        const std::string page = course_page(entries);
        const std::string as_read = lines_as_read(page);
        ASSERT_EQ(as_read, lines_through_gb18030(page)) << ::testing::PrintToString(page);
        as_is_with_lines +=
            decide_page_encoding(page, {}).encoding == PageEncoding::utf8 && !as_read.empty() ? 1 : 0;
    }
    EXPECT_GT(as_is_with_lines, 200);
}

TEST(LessonLines, ALineBreakInsideACellIsOneSpaceOnBothRoads) {
    const std::string page = course_page(lesson_entry("第\r\n1课", "/lesson/1", "导数\r\n\r\n的\t应用"));
    EXPECT_EQ(lines_as_read(page), "第 1课\t导数  的 应用\t" + kTavrinSite.origin + "/lesson/1\n");
    EXPECT_EQ(lines_through_gb18030(page), lines_as_read(page));
}

TEST(LessonLines, AWriteThatFailsIsReported) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // A stream opened for reading only refuses every write.
    std::FILE* read_only = std::freopen(nullptr, "r", file);
    ASSERT_NE(read_only, nullptr);
    LessonLineWriter lines(read_only, kTavrinSite);
    const CoursePageRead read =
        read_course_page_lessons(Bytes(course_page(lesson_entry("1", "/lesson/1", "T"))), {},
                                 [&](const LessonCells& cells) { lines.write(cells); });
    EXPECT_EQ(read.outcome, CoursePageOutcome::lessons_found);
    EXPECT_FALSE(lines.finish());
    std::fclose(read_only);
}

}  // namespace
}  // namespace tavrin::test
