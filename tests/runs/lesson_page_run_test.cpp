// A run of lesson pages against a stand-in batch that answers from memory:
// results in queue order whatever order the pages end in, what the run asks
// of the batch, and a cancellation that stops the results.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/page_bounds.h"
#include "runs/lesson_page_run.h"

namespace tavrin::test {
namespace {

const std::string kPrefix = "http://res.tavrin.com/resources/";

// A page that holds only a video element whose source starts with kPrefix, so resolving it gives
// kPrefix followed by `file`.
std::string page_with(const std::string& file) {
    return "<video src=\"" + kPrefix + file + "\">";
}

// Indexes in the order each callback got them; `addresses` runs in step with `resolved`, so the
// two can be compared position by position.
struct Seen {
    std::vector<std::size_t> started;
    std::vector<std::size_t> fetched;
    std::vector<std::size_t> resolved;
    std::vector<std::string> addresses;
};

// A batch whose pages end last to first, each with the page `pages` holds
// for its URL; it checks what the run set up for it.
BatchFetch backwards(const std::vector<std::string>& pages, FetchCancellation* cancel_after_first = nullptr) {
    // `pages` is captured by reference, so the caller's vector must outlive the returned batch;
    // the run calls it before run_lesson_pages returns. The three checks fail the test if the run
    // did not turn on body watching, give a good-enough test, or ask for results to be held.
    return [&pages, cancel_after_first](const std::vector<std::string>& urls, const BatchOptions& options,
                                        const BatchCallbacks& callbacks, const FetchCancellation*) {
        EXPECT_TRUE(options.fetch.watch_body);
        EXPECT_TRUE(options.fetch.good_enough);
        EXPECT_TRUE(options.results_held);
        for (std::size_t index = 0; index < urls.size(); ++index) {
            callbacks.started(index);
        }
        // Counts down from the last index: for three URLs the body sees 2, 1, then 0.
        for (std::size_t index = urls.size(); index-- > 0;) {
            FetchResult result;
            result.body = Bytes(pages[index]);
            callbacks.finished(index, std::move(result));
            // Cancels after the first page to end and again after each later one, so only the
            // last-indexed page ends before the cancellation.
            if (cancel_after_first != nullptr) {
                cancel_after_first->cancel();
            }
        }
    };
}

LessonPageRun run_of(const BatchUrls& urls, Seen& seen) {
    LessonPageRun run{urls, lesson_pages_batch_options(), kPrefix};
    run.progress.started = [&seen](std::size_t index) {
        seen.started.push_back(index);
    };
    run.progress.fetched = [&seen](std::size_t index) {
        seen.fetched.push_back(index);
    };
    run.resolved = [&seen](std::size_t index, const LessonPage& page, const FetchResult& fetched) {
        // The run is expected to hand on its fetch result with the body already emptied.
        EXPECT_TRUE(fetched.body.empty());
        seen.resolved.push_back(index);
        seen.addresses.push_back(page.line.address);
    };
    return run;
}

TEST(LessonPageRun, HandsTheResultsOnInQueueOrder) {
    const std::vector<std::string> urls{"http://x/1", "http://x/2", "http://x/3"};
    const std::vector<std::string> pages{page_with("1.mp4"), "no address", page_with("3.mp4")};
    Seen seen;
    LessonPageRun run = run_of(urls, seen);
    run.fetch = backwards(pages);

    run_lesson_pages(run);

    // Starts come in queue order, ends come in the batch's reverse order, yet the resolved lines
    // come back in queue order, so the run holds page 2 and page 1 until page 0 is in.
    EXPECT_EQ(seen.started, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(seen.fetched, (std::vector<std::size_t>{2, 1, 0}));
    EXPECT_EQ(seen.resolved, (std::vector<std::size_t>{0, 1, 2}));
    // A page with no video source resolves to an empty address, not a skipped line.
    EXPECT_EQ(seen.addresses, (std::vector<std::string>{kPrefix + "1.mp4", "", kPrefix + "3.mp4"}));
}

TEST(LessonPageRun, HandsNothingOnOnceCancelled) {
    const std::vector<std::string> urls{"http://x/1", "http://x/2"};
    const std::vector<std::string> pages{page_with("1.mp4"), page_with("2.mp4")};
    FetchCancellation cancellation;
    Seen seen;
    LessonPageRun run = run_of(urls, seen);
    run.fetch = backwards(pages, &cancellation);
    run.cancellation = &cancellation;

    run_lesson_pages(run);

    // The second line ended first and waited for the first, which came after
    // the cancellation: neither is handed on.
    EXPECT_EQ(seen.fetched, (std::vector<std::size_t>{1, 0}));
    EXPECT_TRUE(seen.resolved.empty());
}

// The batch never reports a page; it only probes the good-enough test the run set up. A broken
// read whose body already holds a complete source attribute counts as enough, but one cut before
// the closing quote does not.
TEST(LessonPageRun, AFailedAttemptThatHoldsTheAddressIsNotTriedAgain) {
    const std::vector<std::string> urls{"http://x/1"};
    Seen seen;
    LessonPageRun run = run_of(urls, seen);
    run.fetch = [](const std::vector<std::string>&, const BatchOptions& options, const BatchCallbacks&,
                   const FetchCancellation*) {
        FetchResult broken;
        broken.failure = FetchFailure::broken_read;
        broken.body = Bytes(page_with("1.mp4") + "<p>cut he");
        EXPECT_TRUE(options.fetch.good_enough(broken));
        broken.body = Bytes("<video src=\"" + kPrefix + "1.mp4");  // cut before its closing quote
        EXPECT_FALSE(options.fetch.good_enough(broken));
    };

    run_lesson_pages(run);
}

// The URLs are built by index on demand, with no list behind them, so the run must go through
// `fetch_made`; the plain `fetch` fails the test if it is called.
TEST(LessonPageRun, LinesMadeByIndexGoToTheFetchOfMadeLines) {
    const std::vector<std::string> pages{page_with("1.mp4"), "no address", page_with("3.mp4")};
    std::vector<std::size_t> made;
    const BatchUrls urls(3, [&made](std::size_t index) {
        made.push_back(index);
        return "http://x/" + std::to_string(index + 1);
    });
    Seen seen;
    LessonPageRun run = run_of(urls, seen);
    run.fetch = [](const std::vector<std::string>&, const BatchOptions&, const BatchCallbacks&,
                   const FetchCancellation*) {
        ADD_FAILURE() << "no list to fetch";
    };
    run.fetch_made = [&](const BatchUrls& lines, const BatchOptions& options, const BatchCallbacks& callbacks,
                         const FetchCancellation*) {
        // A BatchUrls built from a count and a maker has no list to hand out.
        EXPECT_EQ(lines.list(), nullptr);
        EXPECT_TRUE(options.fetch.watch_body);
        ASSERT_EQ(lines.size(), 3u);
        for (std::size_t index = 0; index < lines.size(); ++index) {
            EXPECT_EQ(lines[index], "http://x/" + std::to_string(index + 1));
            callbacks.started(index);
            FetchResult result;
            result.body = Bytes(pages[index]);
            callbacks.finished(index, std::move(result));
        }
    };

    run_lesson_pages(run);

    // Each line was made once and in index order, so neither the run nor the batch asked for any
    // URL twice.
    EXPECT_EQ(made, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(seen.resolved, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(seen.addresses, (std::vector<std::string>{kPrefix + "1.mp4", "", kPrefix + "3.mp4"}));
}

}  // namespace
}  // namespace tavrin::test
