// Per-entry cost of reading the journal's `journalctl -o json` lines: ReadJournalEntry on
// lines shaped as journalctl writes them for entries that journald stores (some 25 members of
// which the reader keeps 7, a cursor, messages of 40 to 200 bytes), and next to it a skim
// that only finds where each member's key and value begin and end: what touching every byte
// of the line once costs, the least that any reader of these lines pays.
//
//   build-release/bench/journal_bench
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "readers/journal/journalentry.h"

namespace {

// A power of two, so that the benchmarks can take the lines in turn by masking.
constexpr std::size_t kLineCount = 1024;

std::string Hex(std::mt19937& engine, int digits) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < digits; ++i) text.push_back(kHex[engine() % 16]);
  return text;
}

void Member(std::string& line, const char* name, const std::string& value) {
  line += line.size() > 1 ? ",\"" : "\"";
  line += name;
  line += "\":\"";
  line += value;
  line += "\"";
}

// Lines of a syslog-transport entry as journalctl -o json --all writes them.
std::vector<std::string> MakeLines() {
  static const char* const kWords[] = {
      "request", "failed",  "retrying", "after", "timeout", "connection", "reset", "by",
      "peer",    "session", "closed",   "for",   "user",    "root",       "port",  "ssh2:"};
  std::mt19937 engine(11);
  const std::string boot = Hex(engine, 32);
  const std::string invocation = Hex(engine, 32);
  std::vector<std::string> lines;
  unsigned long long realtime = 1701000000000000ULL;
  for (std::size_t i = 0; i < kLineCount; ++i) {
    realtime += 1000 + engine() % 8000000;
    const std::string pid = std::to_string(200 + engine() % 60000);
    std::string message;
    const std::size_t length = 40 + engine() % 161;
    while (message.size() < length) {
      message += kWords[engine() % 16];
      message.push_back(' ');
    }
    message.resize(length);
    std::string line = "{";
    Member(line, "_SYSTEMD_UNIT", "ssh.service");
    Member(line, "__REALTIME_TIMESTAMP", std::to_string(realtime));
    Member(line, "_CMDLINE", "sshd: /usr/sbin/sshd -D [listener] 0 of 10-100 startups");
    Member(line, "SYSLOG_TIMESTAMP", "Nov 26 12:00:01");
    Member(line, "_BOOT_ID", boot);
    Member(line, "_TRANSPORT", "syslog");
    Member(line, "SYSLOG_IDENTIFIER", "sshd");
    Member(line, "_SYSTEMD_SLICE", "system.slice");
    Member(line, "MESSAGE", message);
    Member(line, "_UID", "0");
    Member(line, "_GID", "0");
    Member(line, "PRIORITY", "6");
    Member(line, "_SOURCE_REALTIME_TIMESTAMP", std::to_string(realtime - 700));
    Member(line, "_CAP_EFFECTIVE", "1ffffffffff");
    Member(line, "_SYSTEMD_INVOCATION_ID", invocation);
    Member(line, "_EXE", "/usr/sbin/sshd");
    Member(line, "__MONOTONIC_TIMESTAMP", std::to_string(realtime - 1700000000000000ULL));
    Member(line, "_COMM", "sshd");
    Member(line, "SYSLOG_PID", pid);
    Member(line, "_HOSTNAME", "node01");
    Member(line, "_MACHINE_ID", "5c3e9a7d1f2b4c6e8a0d2f4b6c8e0a1d");
    Member(line, "_PID", pid);
    Member(line, "_SYSTEMD_CGROUP", "/system.slice/ssh.service");
    Member(line, "SYSLOG_FACILITY", "10");
    Member(line, "__CURSOR",
           "s=" + Hex(engine, 32) + ";i=" + Hex(engine, 5) + ";b=" + boot +
               ";m=" + Hex(engine, 11) + ";t=" + Hex(engine, 13) + ";x=" + Hex(engine, 16));
    line += "}";
    lines.push_back(std::move(line));
  }
  return lines;
}

const std::vector<std::string>& Lines() {
  static const std::vector<std::string> lines = MakeLines();
  return lines;
}

std::size_t TotalBytes() {
  std::size_t total = 0;
  for (const std::string& line : Lines()) total += line.size();
  return total;
}

void BM_ReadJournalEntry(benchmark::State& state) {
  const auto& lines = Lines();
  sJournalEntry entry;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadJournalEntry(lines[i++ & (kLineCount - 1)], &entry));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (TotalBytes() / kLineCount)));
}
BENCHMARK(BM_ReadJournalEntry);

// The end of the string that starts after the quote at `from`.
std::size_t StringEnd(std::string_view line, std::size_t from) {
  for (;;) {
    const std::size_t quote = line.find('"', from);
    if (quote == std::string_view::npos) return line.size();
    std::size_t slashes = 0;
    while (quote > slashes && line[quote - 1 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 0) return quote;
    from = quote + 1;
  }
}

// Finds each member's key and string value and counts the members whose key is MESSAGE or
// _PID: no unescaping, no values other than strings.
void BM_SkimJournalLine(benchmark::State& state) {
  const auto& lines = Lines();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string_view line = lines[i++ & (kLineCount - 1)];
    std::size_t found = 0;
    std::size_t at = 0;
    while ((at = line.find('"', at)) != std::string_view::npos) {
      const std::size_t keyEnd = StringEnd(line, at + 1);
      const std::string_view key = line.substr(at + 1, keyEnd - at - 1);
      if (key == "MESSAGE" || key == "_PID") ++found;
      const std::size_t value = line.find('"', keyEnd + 1);
      if (value == std::string_view::npos) break;
      at = StringEnd(line, value + 1) + 1;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (TotalBytes() / kLineCount)));
}
BENCHMARK(BM_SkimJournalLine);

}  // namespace

BENCHMARK_MAIN();
