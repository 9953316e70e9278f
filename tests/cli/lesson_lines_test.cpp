// The lines of `lessons` from a page read as it was fetched must be the bytes
// that the reading through GB18030 gives.

#include "cli/lesson_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cli_pages.h"

namespace tavrin::test {
namespace {

// What a way of writing the lines wrote, and how it read the page.
struct Written {
    std::string bytes;
    LessonListing listing;
};

using Way = LessonListing (*)(ByteSet, const Site&, std::FILE*);

Written lines_of(Way way, const std::string& page) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    Written written;
    written.listing = way(page, kTavrinSite, stream);
    std::fclose(stream);
    written.bytes.assign(buffer, size);
    std::free(buffer);
    return written;
}

struct Roads {
    Written as_is;
    Written through_gb18030;
    bool took_as_is = false;
};

Roads both_roads(const std::string& page) {
    CourseListingState state;
    load_course_page(state, page);
    return {lines_of(write_course_page_lessons, page),
            lines_of(write_course_page_lessons_through_gb18030, page),
            state.course_page_encoding == PageEncoding::utf8};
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
        const Roads roads = both_roads(page);
        ASSERT_TRUE(roads.as_is.listing.written);
        ASSERT_EQ(roads.as_is.listing.read.outcome, roads.through_gb18030.listing.read.outcome);
        ASSERT_EQ(roads.as_is.bytes, roads.through_gb18030.bytes) << ::testing::PrintToString(page);
        as_is_with_lines += roads.took_as_is && !roads.as_is.bytes.empty() ? 1 : 0;
    }
    EXPECT_GT(as_is_with_lines, 200);
}

TEST(LessonLines, ALineBreakInsideACellIsOneSpaceOnBothRoads) {
    const std::string page = course_page(lesson_entry("第\r\n1课", "/lesson/1", "导数\r\n\r\n的\t应用"));
    const Roads roads = both_roads(page);
    EXPECT_TRUE(roads.took_as_is);
    EXPECT_EQ(roads.as_is.bytes, "第 1课\t导数  的 应用\t" + kTavrinSite.origin + "/lesson/1\n");
    EXPECT_EQ(roads.through_gb18030.bytes, roads.as_is.bytes);
}

TEST(LessonLines, AWriteThatFailsIsReported) {
    for (Way way : {write_course_page_lessons, write_course_page_lessons_through_gb18030}) {
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        // A stream opened for reading only refuses every write.
        std::FILE* read_only = std::freopen(nullptr, "r", file);
        ASSERT_NE(read_only, nullptr);
        const LessonListing listing =
            way(course_page(lesson_entry("1", "/lesson/1", "T")), kTavrinSite, read_only);
        EXPECT_EQ(listing.read.outcome, CoursePageOutcome::lessons_found);
        EXPECT_FALSE(listing.written);
        std::fclose(read_only);
    }
}

}  // namespace
}  // namespace tavrin::test
