// How fast a GBK page is decoded: the program's GB18030 decoder against
// glibc's iconv (GB18030 to UTF-8) on the same ~50 MB of course page bytes,
// in one run, their repetitions interleaved. Prints the median of each, the
// ratio and the load average before and after.
//
//   gb18030_decode_bench [--benchmark_repetitions=N] [other Google Benchmark flags]

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "gbk_course_page.h"
#include "text/bytes.h"
#include "text/gb18030_decoder.h"
#include "text/page_text.h"

namespace {

constexpr std::size_t kPageBytes = 50'000'000;

const std::string& page() {
    static const std::string built = tavrin::test::gbk_course_page(kPageBytes);
    return built;
}

// What both decoders must give.
const std::string& expected_text() {
    static const std::string text = [] {
        std::string decoded;
        tavrin::append_gb18030_lossy(page(), &decoded);
        return decoded;
    }();
    return text;
}

void report(benchmark::State& state, const std::string& text) {
    if (text != expected_text()) {
        state.SkipWithError("the text differs from the program's decoding");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page().size()));
}

// The decoder alone, into memory that is mapped before the timing starts and
// kept from one iteration to the next, as iconv's buffer is below: the
// decoders are timed, not the system's page faults.
void BM_Decode_Program(benchmark::State& state) {
    std::string text(page().size() / 2 * 3, '\0');
    for (auto _ : state) {
        text.clear();
        tavrin::append_gb18030_lossy(page(), &text);
        benchmark::DoNotOptimize(text.data());
    }
    report(state, text);
}
BENCHMARK(BM_Decode_Program)->Unit(benchmark::kMillisecond);

// glibc's converter in one call, into a buffer with room for anything.
void BM_Decode_Iconv(benchmark::State& state) {
    iconv_t converter = iconv_open("UTF-8", "GB18030");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv cannot read GB18030");
        return;
    }
    std::string buffer(page().size() * 2, '\0');
    std::string input = page();  // iconv takes its input through a pointer to non-const
    std::size_t written = 0;
    for (auto _ : state) {
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        char* in = input.data();
        std::size_t in_left = input.size();
        char* out = buffer.data();
        std::size_t out_left = buffer.size();
        if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
            state.SkipWithError("iconv refused the page");
            break;
        }
        written = buffer.size() - out_left;
        benchmark::DoNotOptimize(buffer.data());
    }
    iconv_close(converter);
    report(state, buffer.substr(0, written));
}
BENCHMARK(BM_Decode_Iconv)->Unit(benchmark::kMillisecond);

// The program's whole reading of the page as it arrived (declared GBK):
// decoded piece by piece into fresh memory, each piece's bytes given back.
// The copy of the page it starts from is not timed.
void BM_ReadPageText(benchmark::State& state) {
    std::string text;
    for (auto _ : state) {
        state.PauseTiming();
        tavrin::Bytes bytes{std::string(page())};
        text = std::string();
        state.ResumeTiming();
        text = tavrin::read_page_text(std::move(bytes), {"text/html; charset=gbk"}).text;
    }
    report(state, text);
}
BENCHMARK(BM_ReadPageText)->Unit(benchmark::kMillisecond);

// Collects each benchmark's repetitions and prints their medians and the
// decoder's speed against iconv's once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
                cpu_times_[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
            }
        }
    }

    void print_summary() {
        std::printf("\nmedians of %zu repetitions:\n", times_.empty() ? 0 : times_.begin()->second.size());
        for (auto& [name, times] : times_) {
            std::printf("  %-20s wall %7.1f ms (%6.1f MB/s), processor %7.1f ms (%6.1f MB/s)\n", name.c_str(),
                        median(times), megabytes_per_second(median(times)), median(cpu_times_[name]),
                        megabytes_per_second(median(cpu_times_[name])));
        }
        if (times_.contains("BM_Decode_Program") && times_.contains("BM_Decode_Iconv")) {
            std::printf("the program's decoder runs at %.2f times iconv's speed (wall), %.2f (processor time)\n",
                        median(times_["BM_Decode_Iconv"]) / median(times_["BM_Decode_Program"]),
                        median(cpu_times_["BM_Decode_Iconv"]) / median(cpu_times_["BM_Decode_Program"]));
        }
    }

private:
    static double megabytes_per_second(double milliseconds) {
        return static_cast<double>(page().size()) / 1e3 / milliseconds;
    }

    static double median(std::vector<double> times) {
        std::sort(times.begin(), times.end());
        const std::size_t middle = times.size() / 2;
        return times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    }

    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, std::vector<double>> cpu_times_;
};

void print_load(const char* when) {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) {
        std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Repetitions interleaved by default, so that a change in the machine's
    // load falls on both decoders; flags given on the command line come after
    // and win.
    std::vector<char*> args{argv[0]};
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    args.push_back(repetitions.data());
    args.push_back(interleaving.data());
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 2;
    }
    std::size_t high = 0;
    for (const char c : page()) {
        high += static_cast<unsigned char>(c) >= 0x80;
    }
    std::printf("page: %zu bytes of GBK, %.0f %% of them in Chinese characters; %zu bytes once decoded\n",
                page().size(), 100.0 * static_cast<double>(high) / static_cast<double>(page().size()),
                expected_text().size());
    print_load("before");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_summary();
    print_load("after");
    benchmark::Shutdown();
    return 0;
}
