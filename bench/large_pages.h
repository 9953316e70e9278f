#pragma once
// Large pages, for measuring that a run holds a course page once and that
// results waiting for an earlier lesson stay within the batch's budget.

#include <cstddef>
#include <string>
#include <string_view>

#include "course_page_generator.h"
#include "support/local_http_server.h"

namespace tavrin::test {

// Chinese text of `length` bytes at most, without markup.
inline std::string chinese_text(std::size_t length) {
    constexpr std::string_view kSentence = "本节内容包括例题讲解与课后练习。";
    std::string text;
    text.reserve(length);
    while (text.size() + kSentence.size() <= length) {
        text += kSentence;
    }
    return text;
}

// A course page of `lessons` lessons, each linking `path` and titled with
// `title_bytes` of Chinese text.
inline std::string long_titled_course_page(int lessons, std::size_t title_bytes, std::string_view path) {
    const std::string title = chinese_text(title_bytes);
    std::string page(kPageHead);
    page.reserve(static_cast<std::size_t>(lessons) * (title.size() + 200) + 256);
    for (int number = 1; number <= lessons; ++number) {
        page += "<li><span class=\"kc_ls\">第";
        page += std::to_string(number);
        page += "课</span><a target=\"_blank\" href=\"";
        page += path;
        page += "\" class=\"f_l thumbnail\">";
        page += title;
        page += "<span>12:30</span></a></li>\n";
    }
    page += kPageTail;
    return page;
}

// A course page whose first lesson links `first_path` and whose `later`
// lessons after it link `later_path`.
inline std::string held_course_page(std::string_view first_path, int later, std::string_view later_path) {
    std::string page(kPageHead);
    for (int number = 1; number <= later + 1; ++number) {
        page += "<li><span class=\"kc_ls\">第";
        page += std::to_string(number);
        page += "课</span><a target=\"_blank\" href=\"";
        page += number == 1 ? first_path : later_path;
        page += "\" class=\"f_l thumbnail\">函数与极限<span>12:30</span></a></li>\n";
    }
    page += kPageTail;
    return page;
}

// A lesson page whose address is `address_bytes` long, the page within the
// 8 MiB of a lesson page.
inline std::string long_address_lesson_response(std::size_t address_bytes) {
    constexpr std::string_view kPrefix = "http://res.tavrin.com/resources/";
    std::string body = "<html><body><video src=\"";
    body += kPrefix;
    body.append(address_bytes - kPrefix.size() - 4, 'a');
    body += ".mp4\"></video></body></html>";
    return http_response(200, body);
}

// A small lesson page with its address.
inline std::string small_lesson_response() {
    return http_response(200,
                         "<html><body><video src=\"http://res.tavrin.com/resources/small.mp4\"></video>"
                         "</body></html>");
}

}  // namespace tavrin::test
