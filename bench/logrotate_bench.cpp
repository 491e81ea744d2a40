// The logrotate block search over texts of growing size: the hand-written scanner stays
// linear on every shape, while a backtracking search of the same expression grows with the
// square of the text on the adversarial ones (and gives up once Boost.Regex's state limit is
// reached), so it is run on small sizes only.
//
//   build/bench/logrotate_bench --benchmark_filter=Scanner
#include <benchmark/benchmark.h>

#include <boost/regex.hpp>
#include <cstddef>
#include <string>

#include "readers/config/logrotateconf.h"
#include "regexoracles.h"

namespace {

// A configuration block: the header up to "{" (which may span lines), the body up to "}".

enum EShape : int {
  eOrdinary,        // blocks of a few directives each
  eNoClosingBrace,  // block header lines, never a "}"
  eIndentedBraces,  // lines holding an indented "{" alone, never a "}"
  eLongHeader,      // directive lines without any stop character, a "{" at the very end
  eEmptyBodies,     // block header lines whose "{" the "}" follows at once
};

std::string MakeText(int shape, std::size_t size) {
  std::string unit;
  switch (shape) {
    case eOrdinary:
      unit = "/var/log/app.log {\n    rotate 4\n    compress\n    missingok\n}\n";
      break;
    case eNoClosingBrace:
      unit = "/var/log/app.log {\n";
      break;
    case eIndentedBraces:
      unit = "  {\n";
      break;
    case eLongHeader:
      unit = "rotate 4 compress missingok\n";
      break;
    default:
      unit = "/var/log/app.log {}\n";
      break;
  }
  std::string text;
  text.reserve(size + unit.size() + 1);
  while (text.size() < size) text += unit;
  if (shape == eLongHeader) text += "{";
  return text;
}

void Scanner(benchmark::State& state, int shape) {
  const std::string text = MakeText(shape, static_cast<std::size_t>(state.range(0)));
  std::size_t blocks = 0;
  for (auto _ : state) {
    blocks = 0;
    sLogrotateBlock block;
    std::size_t from = 0;
    while (FindLogrotateBlock(text, from, &block)) {
      ++blocks;
      from = block.end;
    }
    benchmark::DoNotOptimize(blocks);
  }
  state.SetComplexityN(static_cast<int64_t>(text.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["blocks"] = static_cast<double>(blocks);
}

void BacktrackingRegex(benchmark::State& state, int shape) {
  const boost::regex& pattern = regexoracle::Compiled(regexoracle::kLogrotateBlockPattern);
  const std::string text = MakeText(shape, static_cast<std::size_t>(state.range(0)));
  std::size_t blocks = 0;
  for (auto _ : state) {
    blocks = 0;
    try {
      boost::match_flag_type flags = boost::match_default;
      boost::smatch match;
      auto from = text.cbegin();
      while (boost::regex_search(from, text.cend(), match, pattern, flags)) {
        ++blocks;
        from = match[0].second;
        flags = boost::match_default | boost::match_prev_avail | boost::match_not_bob;
      }
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }
    benchmark::DoNotOptimize(blocks);
  }
  state.SetComplexityN(static_cast<int64_t>(text.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

#define HVX_SCANNER(shape)                 \
  BENCHMARK_CAPTURE(Scanner, shape, shape) \
      ->RangeMultiplier(4)                 \
      ->Range(4 << 10, 8 << 20)            \
      ->Unit(benchmark::kMicrosecond)      \
      ->Complexity(benchmark::oN)
#define HVX_REGEX(shape)                             \
  BENCHMARK_CAPTURE(BacktrackingRegex, shape, shape) \
      ->RangeMultiplier(4)                           \
      ->Range(1 << 10, 16 << 10)                     \
      ->Unit(benchmark::kMicrosecond)                \
      ->Complexity()

HVX_SCANNER(eOrdinary);
HVX_SCANNER(eNoClosingBrace);
HVX_SCANNER(eIndentedBraces);
HVX_SCANNER(eLongHeader);
HVX_SCANNER(eEmptyBodies);
HVX_REGEX(eOrdinary);
HVX_REGEX(eNoClosingBrace);
HVX_REGEX(eIndentedBraces);
HVX_REGEX(eLongHeader);
HVX_REGEX(eEmptyBodies);

BENCHMARK_MAIN();
