#include "resolve/queue_order.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tavrin::test {
namespace {

using Delivered = std::vector<std::pair<std::size_t, std::string>>;

// Results ready in the order given, as the lines they belong to see them.
Delivered deliver_in_order(std::size_t lines, const std::vector<std::size_t>& ready_order) {
    InQueueOrder<std::string> order(lines);
    Delivered delivered;
    for (const std::size_t index : ready_order) {
        order.ready(index, "line " + std::to_string(index), [&](std::size_t out, std::string result) {
            delivered.emplace_back(out, std::move(result));
        });
    }
    return delivered;
}

TEST(InQueueOrder, HandsResultsOnInLineOrderWhateverOrderTheyAreReadyIn) {
    const Delivered all{{0, "line 0"}, {1, "line 1"}, {2, "line 2"}, {3, "line 3"}};
    for (const std::vector<std::size_t>& ready :
         {std::vector<std::size_t>{0, 1, 2, 3}, std::vector<std::size_t>{3, 2, 1, 0},
          std::vector<std::size_t>{1, 3, 0, 2}, std::vector<std::size_t>{2, 0, 3, 1}}) {
        EXPECT_EQ(deliver_in_order(4, ready), all) << ::testing::PrintToString(ready);
    }
}

TEST(InQueueOrder, ALaterResultWaitsForEveryEarlierOne) {
    // Line 0 is never ready: nothing after it may go out.
    EXPECT_TRUE(deliver_in_order(3, {1, 2}).empty());
    EXPECT_EQ(deliver_in_order(3, {0, 2}), (Delivered{{0, "line 0"}}));
}

}  // namespace
}  // namespace tavrin::test
