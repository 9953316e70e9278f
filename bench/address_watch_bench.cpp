// How long watching a lesson page for its address costs while the page
// arrives piece by piece: the watch is called after every piece with the
// whole body so far, so a watch that searched the body from its start each
// time would cost the square of the page's size.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "resolve/address_watch.h"

namespace {

const std::string kPrefix = "http://res.tavrin.com/resources/";

// A lesson page whose address is `address_bytes` long, given to the watch in
// pieces of 16 KiB as a transfer would give them.
void BM_WatchAddressArriving(benchmark::State& state) {
    const auto address_bytes = static_cast<std::size_t>(state.range(0));
    const std::string page = "<html><video src=\"" + kPrefix + std::string(address_bytes, 'a') + "\"></html>";
    constexpr std::size_t kPiece = 16 * 1024;
    std::optional<std::size_t> kept;
    for (auto _ : state) {
        tavrin::AddressWatch watch(kPrefix);
        kept.reset();
        for (std::size_t arrived = kPiece; !kept; arrived += kPiece) {
            kept = watch(std::string_view(page).substr(0, arrived));
        }
        benchmark::DoNotOptimize(kept);
    }
    if (!kept || *kept != page.size() - std::string("></html>").size()) {
        state.SkipWithError("the watch did not keep the page up to the address's end");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_WatchAddressArriving)->Arg(16 * 1024)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
