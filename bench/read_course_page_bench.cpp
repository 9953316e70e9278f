// How long 读取(&R) takes from the click to a lesson list the user can see:
// the real handler fetches the course page from a loopback server, reads it
// and fills the real lesson list, which then lays itself out and draws its
// new rows.
//
// For a 20,000-lesson course the same work is also timed piece by piece, to
// show where the time goes.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QWindow>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "course_page_generator.h"
#include "course_page_load_bench.h"
#include "gui/lesson_list.h"
#include "gui/read_course_page.h"
#include "listing/course_page.h"
#include "net/fetch_batch.h"
#include "net/page_bounds.h"
#include "offscreen_loopback.h"
#include "support/handler_form.h"
#include "support/local_http_server.h"

namespace {

using tavrin::Site;
using tavrin::test::cached_course_page;
using tavrin::test::HandlerForm;
using tavrin::test::report_page;

constexpr int kSplitLessons = 20000;
const std::string kResourcePrefix = "http://res.tavrin.com/resources/";

// One course page on a loopback server. The server keeps a finished thread
// for every connection until it stops, so a long run of small pages is moved
// to a fresh server now and then (while the clock is paused).
class CourseSite {
public:
    explicit CourseSite(const std::string& page) : response_(tavrin::test::http_response(200, page)) {}

    // The course URL for the next fetch.
    std::string next_url() {
        if (!server_ || server_->request_count() >= kRequestsPerServer) {
            server_.reset();
            server_.emplace();
            server_->set_response("/course", response_);
        }
        return server_->url("/course");
    }
    Site site() const { return Site{server_->origin(), kResourcePrefix}; }

private:
    static constexpr std::size_t kRequestsPerServer = 200;
    std::string response_;
    std::optional<tavrin::test::LocalHttpServer> server_;
};

// A new form on the screen whose lesson list has never held a row, already
// drawn once: otherwise the window's first paint of every control would land
// in the timed work. Null if the window system never exposed it (nothing
// could be drawn).
std::unique_ptr<HandlerForm> shown_form() {
    auto form = std::make_unique<HandlerForm>();
    form->window.show();
    QCoreApplication::processEvents();
    const QWindow* window = form->window.windowHandle();
    if (window == nullptr || !window->isExposed()) {
        return nullptr;
    }
    form->window.repaint();
    return form;
}

// What the user waits for after the handler returned: the events it left
// behind (among them the list's deferred layout), then the list drawn with
// its new rows. The drawing is asked for at once: left to itself it would
// wait for the window's next frame tick, which is idle time, not work.
void draw_new_rows(HandlerForm& form) {
    QCoreApplication::processEvents();
    form.lessonList->viewport()->repaint();
}

// The whole click: a fresh form each time, so every iteration
// starts from an empty list, up to the list drawn with its new rows.
void read_through_handler(benchmark::State& state, const std::string& page, int expected_rows,
                          std::size_t expected_messages) {
    CourseSite course(page);
    int rows = 0;
    std::size_t messages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string url = course.next_url();
        auto form = shown_form();
        if (!form) {
            state.SkipWithError("the window was never exposed");
            return;
        }
        form->setCourseUrl(url);
        state.ResumeTiming();

        tavrin::read_course_page(form->context, course.site());
        draw_new_rows(*form);

        state.PauseTiming();
        rows = form->lessonList->model()->rowCount();
        messages = form->desktop.messages.size();
        form.reset();
        state.ResumeTiming();
    }
    if (rows != expected_rows || messages != expected_messages) {
        state.SkipWithError("the list did not end as expected");
    }
    report_page(state, page, static_cast<std::size_t>(rows));
}

void BM_ReadCoursePage(benchmark::State& state) {
    const int lessons = static_cast<int>(state.range(0));
    read_through_handler(state, cached_course_page(lessons), lessons, 0);
}
BENCHMARK(BM_ReadCoursePage)
    ->ArgName("lessons")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Broken pages add no row; the handler says so in one message.
void BM_ReadBrokenPage_UnlinkedSpans(benchmark::State& state) {
    static const std::string page = tavrin::test::page_with_unlinked_spans(2000, 5'000'000);
    read_through_handler(state, page, 0, 1);
}
BENCHMARK(BM_ReadBrokenPage_UnlinkedSpans)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadBrokenPage_ForeignLinks(benchmark::State& state) {
    static const std::string page = tavrin::test::page_with_foreign_links(20000);
    read_through_handler(state, page, 0, 1);
}
BENCHMARK(BM_ReadBrokenPage_ForeignLinks)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------
// The pieces of one 20,000-lesson read, each with the functions the handler
// calls, in the order it calls them.

using ListRows = std::vector<tavrin::LessonRow>;

const Site kSplitSite{"http://127.0.0.1", kResourcePrefix};

// The page read as the handler reads it, each lesson made a row of the list.
ListRows read_into_rows(const std::string& page, const Site& site) {
    ListRows rows;
    tavrin::read_course_page_lessons(tavrin::Bytes(page), {}, [&](const tavrin::LessonCells& cells) {
        rows.push_back(tavrin::lesson_row(cells, site));
    });
    return rows;
}

// The fetch alone; the smallest page shows what one request over the
// loopback costs whatever the page's size.
void BM_Split_Fetch(benchmark::State& state) {
    const int lessons = static_cast<int>(state.range(0));
    const std::string& page = cached_course_page(lessons);
    CourseSite course(page);
    std::size_t received = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string url = course.next_url();
        state.ResumeTiming();
        tavrin::FetchCancellation cancellation;
        received = tavrin::fetch_page(url, tavrin::course_page_fetch_options(), &cancellation).body.size();
    }
    if (received != page.size()) {
        state.SkipWithError("the page did not arrive whole");
    }
    report_page(state, page, static_cast<std::size_t>(lessons));
}
BENCHMARK(BM_Split_Fetch)
    ->ArgName("lessons")
    ->Arg(100)
    ->Arg(kSplitLessons)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Split_LoadCoursePage(benchmark::State& state) {
    tavrin::test::time_read_course_page(state, cached_course_page(kSplitLessons), kSplitLessons);
}
BENCHMARK(BM_Split_LoadCoursePage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The read again, now with the three cells of every lesson copied out into a
// row of the list, as the handler does.
void BM_Split_ReadIntoRows(benchmark::State& state) {
    const std::string& page = cached_course_page(kSplitLessons);
    std::size_t rows = 0;
    for (auto _ : state) {
        const ListRows built = read_into_rows(page, kSplitSite);
        rows = built.size();
        benchmark::DoNotOptimize(built.data());
    }
    report_page(state, page, rows);
}
BENCHMARK(BM_Split_ReadIntoRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// Handing the rows to an empty list (range 0 "draw": 1 also lays the list out
// and draws it, 0 times the model and view notification alone).
void BM_Split_FillList(benchmark::State& state) {
    const ListRows rows = read_into_rows(cached_course_page(kSplitLessons), kSplitSite);
    const bool draw = state.range(0) != 0;
    int filled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto form = shown_form();
        if (!form) {
            state.SkipWithError("the window was never exposed");
            return;
        }
        ListRows copy = rows;
        state.ResumeTiming();

        tavrin::list_append_rows(form->lessonList, std::move(copy));
        if (draw) {
            draw_new_rows(*form);
        }

        state.PauseTiming();
        filled = form->lessonList->model()->rowCount();
        form.reset();
        state.ResumeTiming();
    }
    if (filled != kSplitLessons) {
        state.SkipWithError("unexpected number of rows");
    }
    report_page(state, cached_course_page(kSplitLessons), static_cast<std::size_t>(filled));
}
BENCHMARK(BM_Split_FillList)->ArgName("draw")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    tavrin::test::prepare_offscreen_loopback();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
