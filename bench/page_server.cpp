// A loopback web site for comparing tavrin-links-cli with shell pipelines.
//
// Serves on 127.0.0.1 (a port of the system's choosing):
//   /course                 a course page of 20,000 lessons with Chinese titles
//   /course-200             the course page of its first 200 lessons, the size
//                           of a course that people take
//   /course-100000          a course page of 100,000 lessons (25 MB)
//   /lesson/100001 ...      the lesson pages of the first 200 lessons, each
//                           answering 50 ms after its request, as a distant
//                           web site would
//   /endless/course         a course page whose lessons never end
//   /endless/text           a course page of text that never ends, no lesson
//   /endless/lesson/1 ... /endless/lesson/16
//                           lesson pages that never end and hold no address
//   /big/course             a course page of 63 MiB: 6,500 lessons titled with
//                           10 KB of text, each linking the website's
//                           /lesson/big, a small lesson page
//   /big/many               a course page of 63 MiB: 260,000 lessons of the
//                           usual size (their links lead nowhere: see below)
//   /big/course-gbk         /big/course in GBK (charset=gbk), 63 MiB of it:
//                           its titles are 10 KB in GBK, 15 KB once decoded
//   /gbk/course             a course page in GBK (charset=gbk) of 50 MB: the
//                           lessons of /course, each with a paragraph of
//                           Chinese description (gbk_course_page.h)
//   /big/title              a course page of one lesson titled with 60 MB of
//                           text, linking /lesson/big
//   /held/course            40 lessons: the first links /lesson/held/stalled,
//                           a page that never answers; the 39 after it link
//                           /lesson/held/big, whose address is 8 MiB long
// The website's own pages (http://www.tavrin.com/lesson/big,
// .../lesson/held/stalled, .../lesson/held/big) are served to a client that
// takes this server for its proxy; the /held/ lesson pages also under the
// server's own paths.
// Prints its origin ("http://127.0.0.1:PORT") on one line and, on the next,
// that of a port that refuses every connection; then serves until its
// standard input closes or it is killed.

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "course_page_generator.h"
#include "endless_pages.h"
#include "gbk_course_page.h"
#include "large_pages.h"
#include "support/local_http_server.h"
#include "support/refusing_port.h"
#include "support/value_model/charset.h"

namespace {

constexpr int kCourseLessons = 20000;
constexpr int kLargeCourseLessons = 100000;
constexpr int kLessonPages = 200;
constexpr std::chrono::milliseconds kLessonPageDelay{50};

// The lesson page of lesson `number` (as numbered in the course page's links):
// some text around one video source whose address holds the lesson number.
std::string lesson_page(int number) {
    std::string page(tavrin::test::kPageHead);
    tavrin::test::append_filler(page, 600);
    page += "<video controls src=\"http://res.tavrin.com/resources/course/";
    page += std::to_string(100000 + number);
    page += ".mp4\" type=\"video/mp4\"></video>\n";
    tavrin::test::append_filler(page, 300);
    page += tavrin::test::kPageTail;
    return page;
}

}  // namespace

int main() {
    tavrin::test::LocalHttpServer server;
    server.set_response("/course",
                        tavrin::test::http_response(200, tavrin::test::course_page(kCourseLessons)));
    server.set_response("/course-" + std::to_string(kLargeCourseLessons),
                        tavrin::test::http_response(200, tavrin::test::course_page(kLargeCourseLessons)));
    server.set_response("/course-200",
                        tavrin::test::http_response(200, tavrin::test::course_page(kLessonPages)));
    for (int number = 1; number <= kLessonPages; ++number) {
        tavrin::test::Route route;
        route.response = tavrin::test::http_response(200, lesson_page(number));
        route.delay = kLessonPageDelay;
        server.set_route("/lesson/" + std::to_string(100000 + number), std::move(route));
    }
    server.set_route("/endless/course", tavrin::test::endless_course_route());
    server.set_route("/endless/text", tavrin::test::endless_text_route());
    for (int number = 1; number <= 16; ++number) {
        server.set_route("/endless/lesson/" + std::to_string(number), tavrin::test::endless_lesson_route());
    }
    const std::string site = "http://www.tavrin.com";
    server.set_response("/big/course", tavrin::test::http_response(200, tavrin::test::long_titled_course_page(
                                                                            6500, 10'080, "/lesson/big")));
    tavrin::test::ResponseShape gbk;
    gbk.headers.push_back({"Content-Type", "text/html; charset=gbk"});
    server.set_response(
        "/big/course-gbk",
        tavrin::test::http_response(
            200,
            tavrin::test::convert_charset(tavrin::test::long_titled_course_page(6500, 15'120, "/lesson/big"),
                                          "UTF-8", "GB18030"),
            gbk));
    server.set_response("/gbk/course",
                        tavrin::test::http_response(200, tavrin::test::gbk_course_page(50'000'000), gbk));
    server.set_response("/big/many", tavrin::test::http_response(200, tavrin::test::course_page(260'000)));
    server.set_response("/big/title", tavrin::test::http_response(200, tavrin::test::long_titled_course_page(
                                                                           1, 60'000'000, "/lesson/big")));
    // Pages of bytes that read as nothing but U+FFFD, or as zero characters.
    constexpr std::size_t kUnreadablePageBytes = std::size_t{60} * 1024 * 1024;
    server.set_response("/big/ff", tavrin::test::http_response(200, std::string(kUnreadablePageBytes, '\xFF')));
    server.set_response("/big/nul", tavrin::test::http_response(200, std::string(kUnreadablePageBytes, '\0')));
    server.set_response(site + "/lesson/big", tavrin::test::small_lesson_response());
    server.set_response("/held/course", tavrin::test::http_response(
                                            200, tavrin::test::held_course_page("/lesson/held/stalled", 39,
                                                                                "/lesson/held/big")));
    tavrin::test::Route stalled;
    stalled.delivery = tavrin::test::Delivery::never_answer;
    const std::string big = tavrin::test::long_address_lesson_response(8 * 1024 * 1024 - 1024);
    for (const std::string& origin : {std::string(), site}) {
        server.set_route(origin + "/lesson/held/stalled", stalled);
        server.set_response(origin + "/lesson/held/big", big);
    }
    const tavrin::test::RefusingPort refusing;
    std::cout << server.origin() << "\n" << refusing.url("") << std::endl;

    // The script that started the server holds the other end of standard input.
    char buffer[256];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    server.stop();
    return 0;
}
