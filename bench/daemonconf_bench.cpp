// The daemon configuration readers on large texts of one repeated piece, unbalanced quotes,
// comments and brackets among them: the time must grow linearly with the text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "readers/config/rsyslogconf.h"
#include "readers/config/syslogngconf.h"

namespace {

// The benchmarks pick a piece by its index here, and the index is part of the benchmark's name, so
// a new piece belongs at the end, with an HVX_LINEAR line of its own.
const char* const kRsyslogPieces[] = {
    "(", "\"", "/*", "if ", "$IncludeConfig ", "action(", "*.* /var/log/x\n"};
const char* const kSyslogNgPieces[] = {
    "(", "{", "\"", "@include ", "file(", "destination d { file(\"/var/log/x\"); };\n"};

// Appends whole pieces until the text has at least `size` bytes, so it can run over: "if " for
// 65536 gives 21846 pieces, 65538 bytes. An empty piece would loop forever.
std::string Repeated(const char* piece, std::size_t size) {
  std::string text;
  while (text.size() < size) text += piece;
  return text;
}

// The text is built before the timed loop, so only the reader's work is measured.
void Rsyslog(benchmark::State& state, int piece) {
  const std::string text =
      Repeated(kRsyslogPieces[piece], static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadRsyslogConf(text));
  // The real length, not state.range(0), since Repeated can overshoot.
  state.SetComplexityN(static_cast<int64_t>(text.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void SyslogNg(benchmark::State& state, int piece) {
  const std::string text =
      Repeated(kSyslogNgPieces[piece], static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadSyslogNgConf(text));
  state.SetComplexityN(static_cast<int64_t>(text.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The floor of both readers: one pass over the same text that finds its line ends, the least
// that any reader of a line-oriented text does.
void LineEnds(benchmark::State& state, const char* piece) {
  const std::string text = Repeated(piece, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::size_t lines = 0;
    // Stepping past each line feed keeps memchr from finding it again; after a final one the
    // length left is 0 and the search ends with null.
    for (const char *at = text.data(), *end = at + text.size();
         (at = static_cast<const char*>(std::memchr(at, '\n', end - at))) != nullptr; ++at) {
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetComplexityN(static_cast<int64_t>(text.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void RsyslogFloor(benchmark::State& state, int piece) { LineEnds(state, kRsyslogPieces[piece]); }
void SyslogNgFloor(benchmark::State& state, int piece) { LineEnds(state, kSyslogNgPieces[piece]); }

}  // namespace

// `piece` must be a literal number, as it is pasted into the name: (Rsyslog, 0) gives
// Rsyslog/0_Rsyslog. The sizes are 64 KiB, 256 KiB, 1 MiB and 4 MiB, to which the linear fit is
// made.
#define HVX_LINEAR(function, piece)                      \
  BENCHMARK_CAPTURE(function, piece##_##function, piece) \
      ->RangeMultiplier(4)                               \
      ->Range(64 << 10, 4 << 20)                         \
      ->Unit(benchmark::kMicrosecond)                    \
      ->Complexity(benchmark::oN)

HVX_LINEAR(Rsyslog, 0);
HVX_LINEAR(Rsyslog, 1);
HVX_LINEAR(Rsyslog, 2);
HVX_LINEAR(Rsyslog, 3);
HVX_LINEAR(Rsyslog, 4);
HVX_LINEAR(Rsyslog, 5);
HVX_LINEAR(Rsyslog, 6);
HVX_LINEAR(SyslogNg, 0);
HVX_LINEAR(SyslogNg, 1);
HVX_LINEAR(SyslogNg, 2);
HVX_LINEAR(SyslogNg, 3);
HVX_LINEAR(SyslogNg, 4);
HVX_LINEAR(SyslogNg, 5);
// The floors take the one piece in each table that holds a line feed.
HVX_LINEAR(RsyslogFloor, 6);
HVX_LINEAR(SyslogNgFloor, 5);

BENCHMARK_MAIN();
