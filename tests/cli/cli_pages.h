#pragma once
// Course and lesson pages as the website writes them, for the command-line tests.

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "child_process.h"
#include "listing/site.h"
#include "support/local_http_server.h"

namespace tavrin::test {

// One lesson entry of a course page; `path` begins with "/lesson/".
inline std::string lesson_entry(std::string_view number, std::string_view path, std::string_view title) {
    std::string entry = "<li><span class=\"kc_ls\">";
    entry += number;
    entry += "</span><a target=\"_blank\" href=\"";
    entry += path;
    entry += "\" class=\"f_l thumbnail\">";
    entry += title;
    entry += "<span>12:30</span></a></li>\n";
    return entry;
}

inline std::string course_page(std::string_view entries) {
    return "<html><head><meta charset=\"utf-8\"><title>课程</title></head><body><ul>\n" +
           std::string(entries) + "</ul></body></html>\n";
}

// A route that answers with `response` whole.
inline Route answer(std::string response) {
    Route route;
    route.response = std::move(response);
    return route;
}

// A course page of two lessons whose transfer breaks off right after the first.
inline Route cut_after_first_lesson() {
    const std::string first = lesson_entry("第1课", "/lesson/1", "函数与极限");
    Route route =
        answer(http_response(200, course_page(first + lesson_entry("第2课", "/lesson/2", "导数的应用"))));
    route.delivery = Delivery::cut;
    route.cut_after = route.response.find(first) + first.size();
    return route;
}

// The website's URL of `path` ("/lesson/1"), as a course page's links name it.
inline std::string site_url(std::string_view path) {
    return kTavrinSite.origin + std::string(path);
}

// The environment setting that makes a child send its requests for the
// website and its resources to `server` as to an HTTP proxy: each request
// then carries the whole URL as its target ("http://www.tavrin.com/lesson/1"),
// which is what the server's routes are set under, and no host name is looked
// up. The server's own URLs stay direct (no_proxy, set by the server).
inline std::string proxy_through(const LocalHttpServer& server) {
    return "http_proxy=" + server.origin();
}

// A child run with `proxy_through(server)`.
inline ChildOptions proxied_by(const LocalHttpServer& server) {
    ChildOptions options;
    options.environment = {proxy_through(server)};
    return options;
}

// The address as a lesson page holds it: the resource prefix, then `file`.
inline std::string resource_address(std::string_view file) {
    return kTavrinSite.resource_prefix + std::string(file);
}

// A lesson page whose video source is `address`.
inline std::string lesson_page_response(std::string_view address) {
    return http_response(
        200, "<html><body><video src=\"" + std::string(address) + "\" controls></video></body></html>");
}

// A URL as aria2c sends it: bytes outside ASCII percent-encoded.
inline std::string as_aria2c_sends(const std::string& url) {
    std::string sent;
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            sent += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            sent += escaped;
        }
    }
    return sent;
}

}  // namespace tavrin::test
