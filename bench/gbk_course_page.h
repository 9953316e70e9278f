#pragma once
// A course page in GBK, as a Chinese course site serves one: the lesson
// entries of course_page_generator.h, each followed by a paragraph of
// Chinese description drawn from varied sentences, brought into GB18030 by
// the value model. For measuring how fast a GBK page is read.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "course_page_generator.h"
#include "support/value_model/charset.h"

namespace tavrin::test {

inline constexpr std::array<std::string_view, 12> kDescriptionSentences{
    "本节从一个具体的例子出发，说明极限的定义和基本性质。",
    "通过大量练习，帮助同学们掌握求导的常用方法与技巧。",
    "我们将讨论函数的单调性、凹凸性以及曲线的渐近线。",
    "课后请完成习题三的第一至第十题，并在下周一之前提交。",
    "积分是微分的逆运算，在物理和工程中有着广泛的应用。",
    "老师会在直播中解答大家在讨论区提出的问题。",
    "本课程适合已经学过高中数学的大学一年级学生。",
    "视频时长约四十五分钟，建议配合讲义一起学习。",
    "如有疑问，请发送电子邮件或在课程群中留言。",
    "第二部分介绍向量的数量积、向量积与混合积。",
    "复习时请注意区分条件收敛与绝对收敛的概念。",
    "期末考试将覆盖前十二讲的全部内容，请认真准备。",
};

// A GBK course page of at least `bytes` bytes (a little more: whole lessons).
inline std::string gbk_course_page(std::size_t bytes) {
    std::string head(kPageHead);
    head.replace(head.find("utf-8"), 5, "gbk");
    std::string page = convert_charset(head, "UTF-8", "GB18030");
    std::string lessons;
    for (int number = 1; page.size() < bytes; ++number) {
        append_lesson_entry(lessons, number);
        lessons += "<div class=\"kc_desc\"><p>";
        for (std::size_t sentence = 0; sentence < 4; ++sentence) {
            lessons += kDescriptionSentences[(static_cast<std::size_t>(number) * 5 + sentence) %
                                             kDescriptionSentences.size()];
        }
        lessons += "</p></div>\n";
        if (number % 1000 == 0) {
            page += convert_charset(lessons, "UTF-8", "GB18030");
            lessons.clear();
        }
    }
    page += convert_charset(lessons + std::string(kPageTail), "UTF-8", "GB18030");
    return page;
}

}  // namespace tavrin::test
