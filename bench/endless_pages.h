#pragma once
// Pages that never end, for measuring that memory and time stay bounded
// whatever a server sends: each route sends a page head and then the same
// block again and again until the client closes the connection.

#include <string>

#include "course_page_generator.h"
#include "support/local_http_server.h"

namespace tavrin::test {

inline constexpr const char* kEndlessHead =
    "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n";

inline test::Route endless_route(std::string start, std::string block) {
    test::Route route;
    route.response = kEndlessHead + std::move(start);
    route.repeat = std::move(block);
    return route;
}

// A course page whose lesson entries never end: the most a read can find.
inline test::Route endless_course_route() {
    std::string block;
    for (int number = 1; number <= 100; ++number) {
        append_lesson_entry(block, number);
    }
    return endless_route(std::string(kPageHead), block);
}

// A course page of Chinese text that never ends and holds no lesson.
inline test::Route endless_text_route() {
    std::string block;
    append_filler(block, 64 * 1024);
    return endless_route(std::string(kPageHead), block);
}

// A lesson page whose text never ends and that holds no address.
inline test::Route endless_lesson_route() {
    std::string block;
    append_filler(block, 64 * 1024);
    return endless_route("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n", block);
}

}  // namespace tavrin::test
