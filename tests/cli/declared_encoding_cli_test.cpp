// What the command line says of a page that declares an encoding it does not
// read: once, on standard error, for course pages and lesson pages alike; and
// the address of an attribute as a browser requests it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "cli_pages.h"
#include "support/local_http_server.h"
#include "support/value_model/display_encoding.h"

namespace tavrin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kOrigin = kTavrinSite.origin;

// How many times `part` stands in `text`.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

std::string response_typed(const std::string& content_type, const std::string& body) {
    ResponseShape shape;
    shape.headers.push_back({"Content-Type", content_type});
    return http_response(200, body, shape);
}

// A course page in GBK whose <meta> or header names an encoding that is not
// read: it is read by its bytes, as GBK, and the line says so once.
TEST(DeclaredEncodingCli, SaysOnceThatACoursePageDeclaresAnEncodingNotRead) {
    const std::string entry = lesson_entry("第1课", "/lesson/1", "函数与极限");
    std::string meta_big5 = course_page(entry);
    meta_big5.replace(meta_big5.find("utf-8"), 5, "big5");
    const struct {
        const char* name;
        std::string response;
        std::string said;  // after the URL; empty: nothing on standard error
    } cases[] = {
        {"MetaBig5", http_response(200, utf8_to_gb18030(meta_big5)),
         "the course page declares big5, which is not read; read as GBK"},
        {"HeaderLatin1", response_typed("text/html; charset=latin1", utf8_to_gb18030(course_page(entry))),
         "the course page declares windows-1252, which is not read; read as GBK"},
        // An unknown label is passed over: the <meta> counts, and nothing is said.
        {"HeaderUnknownThenMetaGbk", response_typed("text/html; charset=foo", utf8_to_gb18030([&] {
                                                        std::string page = course_page(entry);
                                                        page.replace(page.find("utf-8"), 5, "gbk");
                                                        return page;
                                                    }())),
         ""},
    };
    for (const auto& c : cases) {
        LocalHttpServer server;
        server.set_response("/course", c.response);

        const ChildResult run = run_cli({"lessons", server.url("/course")});

        EXPECT_EQ(run.exit_status, 0) << c.name << ": " << run.err;
        EXPECT_THAT(lines_of(run.out), ElementsAre("第1课\t函数与极限\t" + kOrigin + "/lesson/1")) << c.name;
        if (c.said.empty()) {
            EXPECT_THAT(run.err, IsEmpty()) << c.name;
        } else {
            EXPECT_EQ(run.err, "tavrin-links-cli: " + server.url("/course") + ": " + c.said + "\n") << c.name;
        }
    }
}

// Each lesson page that declares an encoding not read is named once, by its
// line, among the lines of the other pages; the course page too.
TEST(DeclaredEncodingCli, SaysItOnceForEachLessonPageThatDeclaresOne) {
    LocalHttpServer server;
    std::string entries;
    for (int i = 1; i <= 3; ++i) {
        entries += lesson_entry(std::to_string(i), "/lesson/" + std::to_string(i), "课");
    }
    server.set_response("/course", response_typed("text/html; charset=us-ascii", course_page(entries)));
    server.set_response(site_url("/lesson/1"),
                        response_typed("text/html; charset=Shift_JIS",
                                       utf8_to_gb18030("<p>第1课</p><video src=\"" +
                                                       resource_address("1.mp4?a=1&amp;b=2") + "\">")));
    server.set_response(site_url("/lesson/2"), lesson_page_response(resource_address("2.mp4")));
    server.set_response(site_url("/lesson/3"),
                        http_response(200, "<html><head><title>" + std::string(2000, 't') +
                                               "</title><meta charset=\"euc-kr\"></head><body><video src=\"" +
                                               resource_address("3.mp4") + "\"></body></html>"));

    const ChildResult run = run_cli({"course", server.url("/course")}, proxied_by(server));

    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(lines_of(run.out), ElementsAre(HasSubstr("\t" + resource_address("1.mp4?a=1&b=2")),
                                               HasSubstr("\t" + resource_address("2.mp4")),
                                               HasSubstr("\t" + resource_address("3.mp4"))));
    const std::string course_line =
        "tavrin-links-cli: " + server.url("/course") +
        ": the course page declares windows-1252, which is not read; read as UTF-8\n";
    const std::string lesson_1 = "tavrin-links-cli: lesson 1: " + site_url("/lesson/1") +
                                 ": the lesson page declares shift_jis, which is not read; read as GBK\n";
    const std::string lesson_3 = "tavrin-links-cli: lesson 3: " + site_url("/lesson/3") +
                                 ": the lesson page declares euc-kr, which is not read; read as UTF-8\n";
    EXPECT_EQ(count_of(run.err, course_line), 1u) << run.err;
    EXPECT_EQ(count_of(run.err, lesson_1), 1u) << run.err;
    EXPECT_EQ(count_of(run.err, lesson_3), 1u) << run.err;
    EXPECT_EQ(count_of(run.err, "which is not read"), 3u) << run.err;
    EXPECT_EQ(count_of(run.err, "lesson 2"), 0u) << run.err;
}

TEST(DeclaredEncodingCli, ResolveNamesTheLineOfALessonPageThatDeclaresOne) {
    LocalHttpServer server;
    server.set_response("/lesson/1", http_response(200, "<meta charset=\"iso-2022-kr\"><video src=\"" +
                                                            resource_address("1.mp4?x=1&#38;y=2") + "\">"));
    server.set_response("/lesson/2", http_response(200, "<meta charset=\"utf-16\"><video src=\"" +
                                                            resource_address("2.mp4") + "\">"));

    const ChildResult run = run_cli({"resolve", server.url("/lesson/1"), server.url("/lesson/2")});

    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(lines_of(run.out), ElementsAre(resource_address("1.mp4?x=1&y=2"), resource_address("2.mp4")));
    // A <meta> naming UTF-16 means UTF-8, which is read: nothing to say.
    EXPECT_EQ(run.err, "tavrin-links-cli: line 1: " + server.url("/lesson/1") +
                           ": the lesson page declares iso-2022-kr, which is not read; read as UTF-8\n");
}

// In a script's text the address is given as the page writes it.
TEST(DeclaredEncodingCli, ResolveGivesAnAddressInAScriptAsWritten) {
    LocalHttpServer server;
    server.set_response("/lesson/1",
                        http_response(200, "<script>player.play(\"" + resource_address("1.mp4?a=1&amp;b=2") +
                                               "\");</script>"));

    const ChildResult run = run_cli({"resolve", server.url("/lesson/1")});

    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(lines_of(run.out), ElementsAre(resource_address("1.mp4?a=1&amp;b=2")));
    EXPECT_THAT(run.err, IsEmpty());
}

}  // namespace
}  // namespace tavrin::test
