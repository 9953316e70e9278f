#pragma once
// Timing the read of a course page that has already arrived, for every
// benchmark that reports it: the read alone, and the read as one piece of
// the 读取(&R) click.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "listing/course_page.h"

namespace tavrin::test {

// The page's size and the lessons found, next to the time.
inline void report_page(benchmark::State& state, const std::string& page, std::size_t lessons) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["page_MB"] = static_cast<double>(page.size()) / 1e6;
    state.counters["lessons"] = static_cast<double>(lessons);
}

// `read_course_page_lessons` on a fresh copy of the page each time, as the
// window runs it on the fetched bytes: the character-set decision, the
// decoding and the search, each lesson's cells handed over.
inline void time_read_course_page(benchmark::State& state, const std::string& page,
                                  std::size_t expected_lessons) {
    std::size_t lessons = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Bytes fetched(page);
        lessons = 0;
        state.ResumeTiming();
        read_course_page_lessons(std::move(fetched), PageResponse{}, [&lessons](const LessonCells& cells) {
            ++lessons;
            benchmark::DoNotOptimize(cells.title.data());
        });
    }
    if (lessons != expected_lessons) {
        state.SkipWithError("unexpected number of lessons");
    }
    report_page(state, page, lessons);
}

}  // namespace tavrin::test
