#pragma once
// Resolving a queue of lesson pages, as the window's 解析 and the command
// line's `resolve` and `course` all do: several pages at a time within the
// bounds of lesson pages, each transfer stopped as soon as its address is
// decided, a page whose address arrived before its transfer failed not
// fetched again, and the results handed on in the order of the queue. The
// front ends add only their words and how they show progress.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "net/fetch_batch.h"
#include "resolve/download_address.h"

namespace tavrin {

// What the front end shows while the pages are fetched, on the thread that
// runs them, in the order things happen. Any may be left empty.
struct LessonPageProgress {
    std::function<void(std::size_t index)> started;                         // the page's first request
    std::function<void(std::size_t index, const RetryWait& wait)> waiting;  // it waits to be tried again
    std::function<void(std::size_t index, int attempt)> retrying;           // it is requested again
    std::function<void(std::size_t index)> fetched;  // its fetch ended; its result may wait for earlier lines
};

// Line `index` is resolved, and so is every line before it: its page read
// for the address, and how it was fetched (without its body).
using ResolvedLessonPage =
    std::function<void(std::size_t index, const LessonPage& page, const FetchResult& fetched)>;

struct LessonPageRun {
    // The queue's lines, each taken as a lesson page's URL as it stands: a
    // list, or lines made one by one as their pages are fetched.
    BatchUrls urls;
    // Pages at a time and each page's bounds and retries: those of lesson
    // pages (net/page_bounds.h) unless the user set others.
    BatchOptions options;
    std::string_view resource_prefix;
    LessonPageProgress progress{};
    ResolvedLessonPage resolved{};
    // What fetches the pages: `fetch_batch`, or a stand-in in tests.
    BatchFetch fetch = fetch_batch;
    // Once cancelled, nothing more is handed to `resolved`.
    const FetchCancellation* cancellation = nullptr;
    // What fetches the pages when `urls` are made by index (`fetch` serves a
    // list): `fetch_batch_urls`, or a stand-in in tests.
    BatchUrlsFetch fetch_made = fetch_batch_urls;
};

// Fetches and reads every page of `run`, blocking until each is resolved or
// the run is cancelled.
void run_lesson_pages(const LessonPageRun& run);

}  // namespace tavrin
