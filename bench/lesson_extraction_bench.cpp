// How long reading a course page takes, from the fetched bytes to its
// lessons: the character-set decision, the decoding and the search.

#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "course_page_generator.h"
#include "course_page_load_bench.h"
#include "listing/course_page.h"
#include "listing/lesson_pattern.h"
#include "support/plain_search/plain_search.h"
#include "support/value_model/course_page_reference.h"

namespace {

using tavrin::test::report_page;

void BM_LoadCoursePage(benchmark::State& state) {
    const int lessons = static_cast<int>(state.range(0));
    tavrin::test::time_read_course_page(state, tavrin::test::cached_course_page(lessons),
                                        static_cast<std::size_t>(lessons));
}
BENCHMARK(BM_LoadCoursePage)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// The same pages read the long way, through GB18030, as the reference the
// tests hold the reading against reads them.
void BM_LoadCoursePage_ThroughGb18030(benchmark::State& state) {
    const int lessons = static_cast<int>(state.range(0));
    const std::string& page = tavrin::test::cached_course_page(lessons);
    std::size_t found = 0;
    for (auto _ : state) {
        found = tavrin::test::read_course_page_through_gb18030(page, {}, tavrin::kTavrinSite).rows.size();
    }
    if (found != static_cast<std::size_t>(lessons)) {
        state.SkipWithError("unexpected number of lessons");
    }
    report_page(state, page, found);
}
BENCHMARK(BM_LoadCoursePage_ThroughGb18030)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadBrokenPage_UnlinkedSpans(benchmark::State& state) {
    static const std::string page = tavrin::test::page_with_unlinked_spans(2000, 5'000'000);
    tavrin::test::time_read_course_page(state, page, 0);
}
BENCHMARK(BM_LoadBrokenPage_UnlinkedSpans)->Unit(benchmark::kMillisecond);

void BM_LoadBrokenPage_ForeignLinks(benchmark::State& state) {
    static const std::string page = tavrin::test::page_with_foreign_links(20000);
    tavrin::test::time_read_course_page(state, page, 0);
}
BENCHMARK(BM_LoadBrokenPage_ForeignLinks)->Unit(benchmark::kMillisecond);

// The search alone over the page's text, the program's bounded by the
// literal pieces or the tests' plain one (range 1: 1 the program's, 0 the
// plain search from each start).
void search_text(benchmark::State& state, const std::string& text, std::size_t expected_lessons) {
    static const tavrin::test::PlainSearch plain(tavrin::kLessonPattern);
    const bool guarded = state.range(1) != 0;
    std::size_t found = 0;
    const auto count = [&found](const tavrin::MatchRecord&) { ++found; };
    for (auto _ : state) {
        found = 0;
        if (guarded) {
            tavrin::lesson_pattern().for_each_match(text, count);
        } else {
            plain.for_each_match(text, count);
        }
    }
    if (found != expected_lessons) {
        state.SkipWithError("unexpected number of lessons");
    }
    report_page(state, text, found);
}

void BM_Search_CoursePage(benchmark::State& state) {
    const int lessons = static_cast<int>(state.range(0));
    static std::map<int, std::string> texts;
    if (texts.find(lessons) == texts.end()) {
        texts.emplace(lessons, tavrin::test::cached_course_page(lessons));
    }
    search_text(state, texts.at(lessons), static_cast<std::size_t>(lessons));
}
BENCHMARK(BM_Search_CoursePage)
    ->ArgNames({"lessons", "guarded"})
    ->Args({20000, 1})
    ->Args({20000, 0})
    ->Unit(benchmark::kMillisecond);

// The expression alone on broken pages far smaller than the ones above: its time
// grows with the square of the page, so the full-size pages would take minutes.
void BM_Search_SmallUnlinkedSpans(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    static const std::string text =
        tavrin::test::page_with_unlinked_spans(static_cast<int>(bytes / 2500), bytes);
    search_text(state, text, 0);
}
BENCHMARK(BM_Search_SmallUnlinkedSpans)
    ->ArgNames({"bytes", "guarded"})
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_Search_SmallForeignLinks(benchmark::State& state) {
    static const std::string text = tavrin::test::page_with_foreign_links(static_cast<int>(state.range(0)));
    search_text(state, text, 0);
}
BENCHMARK(BM_Search_SmallForeignLinks)
    ->ArgNames({"links", "guarded"})
    ->Args({4000, 1})
    ->Args({4000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
