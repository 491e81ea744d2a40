// The dated rotations of a log picked from a directory listing (dateext): a log's own rotated
// files, dated and some compressed, among the entries of many other logs, as /var/log holds
// them. Next to it the floor, one comparison of each entry with the log's name, the least
// that any reader of the listing does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "readers/names/dateext.h"

namespace {

constexpr std::string_view kName = "messages";

// `count` entries: one in twenty is a rotation of "messages" (-%Y%m%d, compressed but for the
// newest), the others the current and dated files of other logs, in the order a listing
// sorted by bytes gives.
std::vector<std::string> Listing(std::size_t count) {
  std::vector<std::string> entries;
  entries.reserve(count);
  char name[64];
  for (std::size_t i = 0; entries.size() < count; ++i) {
    const unsigned day = static_cast<unsigned>(i % 28) + 1;
    const unsigned month = static_cast<unsigned>((i / 28) % 12) + 1;
    const unsigned year = 2000 + static_cast<unsigned>(i / 336);
    if (i % 20 == 0) {
      std::snprintf(name, sizeof name, "messages-%04u%02u%02u%s", year, month, day,
                    i == 0 ? "" : ".gz");
    } else {
      std::snprintf(name, sizeof name, "app%zu.log-%04u%02u%02u.gz", i % 500, year, month, day);
    }
    entries.emplace_back(name);
  }
  return entries;
}

// The listing sizes, for the reader and its floor alike: a floor means something only at the
// reader's own sizes.
void ListingSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);
}

void CountEntries(benchmark::State& state) {
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_DatedRotations(benchmark::State& state) {
  const std::vector<std::string> entries = Listing(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(DatedRotations(entries, kName, "", "gz", "-%Y%m%d"));
  }
  CountEntries(state);
}
BENCHMARK(BM_DatedRotations)->Apply(ListingSizes);

void BM_DatedRotationsFloor(benchmark::State& state) {
  const std::vector<std::string> entries = Listing(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::size_t matching = 0;
    for (const std::string& entry : entries) {
      if (std::string_view(entry).substr(0, kName.size()) == kName) ++matching;
    }
    benchmark::DoNotOptimize(matching);
  }
  CountEntries(state);
}
BENCHMARK(BM_DatedRotationsFloor)->Apply(ListingSizes);

}  // namespace

BENCHMARK_MAIN();
