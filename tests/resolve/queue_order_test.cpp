/*
 * Tests InQueueOrder, which takes results tagged with their line index in any order and hands each
 * to the given callback only once every earlier index has gone out. The tests check the order
 * under several permutations, waiting behind a line that is never ready, std::out_of_range for an
 * index beyond the queue or given twice, and the byte count of held results under a size function.
 */
#include "resolve/queue_order.h"

#include <gtest/gtest.h>

#include <stdexcept>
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
        // One ready call may release a run of waiting results, so delivered can grow by several
        // entries at once.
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

TEST(InQueueOrder, RefusesALineOutsideTheQueueOrReadyTwice) {
    InQueueOrder<std::string> order(2);
    const auto ignore = [](std::size_t, const std::string&) {
    };
    order.ready(1, "one", ignore);
    EXPECT_THROW(order.ready(1, "again", ignore), std::out_of_range);
    EXPECT_THROW(order.ready(2, "beyond", ignore), std::out_of_range);
    order.ready(0, "zero", ignore);
    EXPECT_THROW(order.ready(0, "again", ignore), std::out_of_range);
}

TEST(InQueueOrder, CountsTheBytesOfTheResultsThatWait) {
    InQueueOrder<std::string> order(4, [](const std::string& result) { return result.size(); });
    std::vector<std::size_t> delivered;
    const auto deliver = [&](std::size_t index, const std::string&) {
        delivered.push_back(index);
    };

    order.ready(2, std::string(30, 'c'), deliver);
    order.ready(1, std::string(20, 'b'), deliver);
    EXPECT_EQ(order.held_bytes(), 50u);
    order.ready(0, std::string(10, 'a'), deliver);  // 0, 1 and 2 go out
    EXPECT_EQ(order.held_bytes(), 0u);
    order.ready(3, std::string(40, 'd'), deliver);
    EXPECT_EQ(order.held_bytes(), 0u);
    EXPECT_EQ(delivered, (std::vector<std::size_t>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace tavrin::test
