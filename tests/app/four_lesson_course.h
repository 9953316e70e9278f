#pragma once
// A course of four lessons as the website writes it, for the tests that drive
// the whole window: the course page, and each lesson's page and address.

#include <string>

namespace tavrin::test {

inline const std::string kFourLessonPrefix = "http://res.tavrin.com/resources/";

// The address on the page of lesson `n` (1 to 4).
inline std::string four_lesson_address(int n) {
    return kFourLessonPrefix + "course/" + std::to_string(n) + ".mp4";
}

// The course page: lesson n links to /lesson/(1000 + n).
inline std::string four_lesson_course_page() {
    std::string page = "<html><body><ul>\n";
    for (int n = 1; n <= 4; ++n) {
        page += "<li><span class=\"kc_ls\">第" + std::to_string(n) +
                "课</span><a target=\"_blank\" href=\"/lesson/" + std::to_string(1000 + n) +
                "\" class=\"f_l thumbnail\">课程 " + std::to_string(n) + "<span>10:00</span></a></li>\n";
    }
    return page + "</ul></body></html>";
}

// The body of lesson n's page.
inline std::string four_lesson_page(int n) {
    return "<a class=\"dl\" href=\"" + four_lesson_address(n) + "\">下载</a>";
}

}  // namespace tavrin::test
