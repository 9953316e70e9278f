#include "text/bytes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin::test {
namespace {

// The memory pages wholly before the count go back to the system and read as
// zeros; not one byte from the count on changes.
TEST(BytesForgetFront, GivesBackWholePagesBeforeTheCountAndKeepsTheRest) {
    const auto page_size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (const std::size_t count : {page_size / 2, 3 * page_size + 17, 6 * page_size, 9 * page_size}) {
        Bytes bytes(std::string(6 * page_size + 100, 'x'));
        bytes.forget_front(count);
        const std::string_view view = bytes.view();
        if (count < view.size()) {
            EXPECT_EQ(view.substr(count).find_first_not_of('x'), std::string_view::npos) << count;
        }
        const bool holds_a_whole_page = count >= 2 * page_size;
        EXPECT_EQ(view.substr(0, count).find(std::string(page_size, '\0')) != std::string_view::npos,
                  holds_a_whole_page)
            << count;
    }
}

}  // namespace
}  // namespace tavrin::test
