#pragma once
// The website's addresses. The window is built with `kTavrinSite`; tests build
// it with the origin of a local server instead.

#include <string>

namespace tavrin {

struct Site {
    std::string origin;           // "http://" and the main host, no slash at the end
    std::string resource_prefix;  // "http://" and the resource host, then "/resources/"
};

inline const Site kTavrinSite{"http://www.tavrin.com", "http://res.tavrin.com/resources/"};

inline std::string default_course_url(const Site& site) {
    return site.origin + "/lesson/897";
}
inline std::string lesson_index_url(const Site& site) {
    return site.origin + "/lesson";
}

}  // namespace tavrin
