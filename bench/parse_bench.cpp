// Per-line cost of reading syslog records: the scanners alone, the time-stamp rules, the whole
// GetRecordProperties, and next to each the same work done with Boost.Regex and a clock read
// per call, the straightforward way. Lines are realistic and seeded: rising time stamps,
// programs with and without [pid], messages of 40 to 200 bytes.
#include <benchmark/benchmark.h>

#include <boost/lexical_cast.hpp>
#include <boost/regex.hpp>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "readers/lines/syslogline.h"
#include "readers/lines/syslogstamp.h"
#include "readers/textscan.h"
#include "regexoracles.h"
#include "teventlog.h"

namespace {

using NQORHVX20::TCIMDateTime;
using NQORHVX20::TCIMValue;

// A power of two, so that the benchmarks can take the lines in turn by masking.
constexpr std::size_t kLineCount = 4096;

// The stamps that the lines carry: classic ("Dec 25 06:04:02"), RFC 3339
// ("2026-12-25T06:04:02.575226+01:00"), or the two in turn.
enum ELineFormat { eClassicLines, eRfc3339Lines, eMixedLines };

std::vector<std::string> MakeLines(ELineFormat format) {
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* kPrograms[] = {"kernel", "sshd", "CRON", "systemd", "su", "postfix/smtpd"};
  static const char kWords[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::mt19937 engine(7);
  std::vector<std::string> out;
  long seconds = 0;
  for (std::size_t i = 0; i < kLineCount; ++i) {
    seconds += static_cast<long>(engine() % 40);
    const long day = 1 + (seconds / 86400) % 28;
    const long month = (seconds / 2419200) % 12;
    const bool rfc = format == eRfc3339Lines || (format == eMixedLines && i % 2 == 1);
    char stamp[48];
    if (rfc) {
      std::snprintf(stamp, sizeof stamp, "2026-%02ld-%02ldT%02ld:%02ld:%02ld.%06ld+01:00",
                    month + 1, day, (seconds / 3600) % 24, (seconds / 60) % 60, seconds % 60,
                    static_cast<long>(engine() % 1000000));
    } else {
      std::snprintf(stamp, sizeof stamp, "%s %2ld %02ld:%02ld:%02ld", kMonths[month], day,
                    (seconds / 3600) % 24, (seconds / 60) % 60, seconds % 60);
    }
    std::string line = std::string(stamp) + " myhost " + kPrograms[engine() % 6];
    if (engine() % 2) line += "[" + std::to_string(100 + engine() % 30000) + "]";
    line += ": ";
    const size_t length = 40 + engine() % 161;
    while (line.size() < length + 30) {
      for (unsigned w = 2 + engine() % 8; w > 0; --w) line += kWords[engine() % 36];
      line += (engine() % 10 == 0) ? ": " : " ";
    }
    out.push_back(line);
  }
  return out;
}

const std::vector<std::string>& Lines(ELineFormat format = eClassicLines) {
  static const std::vector<std::string> lines[] = {
      MakeLines(eClassicLines), MakeLines(eRfc3339Lines), MakeLines(eMixedLines)};
  return lines[format];
}

// The lines in turn, from the first again after the last.
class TLineCycle {
 public:
  explicit TLineCycle(ELineFormat format = eClassicLines) : m_lines(Lines(format)) {}
  const std::string& Next() { return m_lines[m_next++ & (kLineCount - 1)]; }

 private:
  const std::vector<std::string>& m_lines;
  std::size_t m_next = 0;
};

const boost::regex& LineRegex() { return regexoracle::Compiled(kSyslogLinePattern); }
const boost::regex& StampRegex() { return regexoracle::Compiled(kSyslogStampPattern); }

void BM_ScanLine(benchmark::State& state) {
  TLineCycle lines;
  for (auto _ : state) {
    sSyslogLine groups;
    benchmark::DoNotOptimize(MatchSyslogLine(lines.Next(), &groups));
    benchmark::DoNotOptimize(groups);
  }
}
BENCHMARK(BM_ScanLine);

void BM_RegexLine(benchmark::State& state) {
  TLineCycle lines;
  for (auto _ : state) {
    boost::smatch m;
    benchmark::DoNotOptimize(boost::regex_match(lines.Next(), m, LineRegex()));
  }
}
BENCHMARK(BM_RegexLine);

void BM_ScanStamp(benchmark::State& state) {
  TLineCycle lines;
  for (auto _ : state) {
    sSyslogStamp groups;
    benchmark::DoNotOptimize(
        MatchSyslogStamp(std::string_view(lines.Next()).substr(0, 15), &groups));
    benchmark::DoNotOptimize(groups);
  }
}
BENCHMARK(BM_ScanStamp);

void BM_RegexStamp(benchmark::State& state) {
  TLineCycle lines;
  for (auto _ : state) {
    const std::string stamp = lines.Next().substr(0, 15);
    boost::smatch m;
    benchmark::DoNotOptimize(boost::regex_match(stamp, m, StampRegex()));
  }
}
BENCHMARK(BM_RegexStamp);

// The stamp rules with one clock per run: scan, month, conversions, year, cached offset.
void BM_ParseStamp(benchmark::State& state) {
  TLineCycle lines;
  TSyslogClock clock;
  clock.TakeNow();
  for (auto _ : state) {
    sSyslogDate date;
    benchmark::DoNotOptimize(
        ParseSyslogStamp(std::string_view(lines.Next()).substr(0, 15), clock, &date));
    benchmark::DoNotOptimize(date);
  }
}
BENCHMARK(BM_ParseStamp);

// What the offset rule would cost without the per-hour cache: one mktime() per stamp.
void BM_MktimePerStamp(benchmark::State& state) {
  long i = 0;
  for (auto _ : state) {
    std::tm t{};
    t.tm_year = 123;
    t.tm_mon = static_cast<int>((i / 720) % 12);
    t.tm_mday = 1 + static_cast<int>((i / 24) % 28);
    t.tm_hour = static_cast<int>(i++ % 24);
    t.tm_isdst = -1;
    benchmark::DoNotOptimize(std::mktime(&t));
  }
}
BENCHMARK(BM_MktimePerStamp);

// The pure part of a record: split the line and read its stamp, no host values; over classic
// (0), RFC 3339 (1) and mixed (2) lines. An RFC 3339 stamp is read by the split itself.
void BM_SplitAndStamp(benchmark::State& state) {
  TLineCycle lines(static_cast<ELineFormat>(state.range(0)));
  TSyslogClock clock;
  clock.TakeNow();
  for (auto _ : state) {
    const sSyslogFields fields = SplitSyslogLine(lines.Next());
    sSyslogDate date;
    if (fields.shape != ELineShape::eRfc3339) {
      benchmark::DoNotOptimize(ParseSyslogStamp(fields.stamp, clock, &date));
    }
    benchmark::DoNotOptimize(fields);
  }
}
BENCHMARK(BM_SplitAndStamp)->Arg(eClassicLines)->Arg(eRfc3339Lines)->Arg(eMixedLines);

// The floor of BM_SplitAndStamp: the least that any reader of the line's fields does, one
// pass over the line for the ": " that ends its header, nothing parsed; same lines.
void BM_SplitFloor(benchmark::State& state) {
  TLineCycle lines(static_cast<ELineFormat>(state.range(0)));
  for (auto _ : state) {
    const std::string& line = lines.Next();
    benchmark::DoNotOptimize(line.find(": "));
  }
}
BENCHMARK(BM_SplitFloor)->Arg(eClassicLines)->Arg(eRfc3339Lines)->Arg(eMixedLines);

// The collector's own operation: a property map per line, host date-time and values included;
// over classic (0), RFC 3339 (1) and mixed (2) lines.
void BM_GetRecordProperties(benchmark::State& state) {
  TLineCycle lines(static_cast<ELineFormat>(state.range(0)));
  TEventLog collector(nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(collector.GetRecordProperties(lines.Next()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetRecordProperties)->Arg(eClassicLines)->Arg(eRfc3339Lines)->Arg(eMixedLines);

// The straightforward way for comparison: both expressions through Boost.Regex, lexical_cast,
// time() and localtime() on every stamp, copies of every group and token.
PropertyMap RegexRecordProperties(const std::string& line) {
  PropertyMap properties;
  boost::smatch m;
  std::string stampText = line, host, source, message = line;
  if (boost::regex_match(line, m, LineRegex())) {
    stampText = m[1].str();
    message = m[2].str();
    if (m[3].length() > 0) {
      message = m[4].str();
      const std::string field = m[2].str();
      const size_t blank = field.find(' ');
      if (blank != std::string::npos) {
        host = field.substr(0, blank);
        source = field.substr(blank + 1);
      }
    }
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int16_t offset = static_cast<int16_t>(local.tm_gmtoff / 60);
  TCIMDateTime date;
  boost::smatch s;
  bool parsed = false;
  if (boost::regex_match(stampText, s, StampRegex())) {
    try {
      const uint16_t day = static_cast<uint16_t>(boost::lexical_cast<uint32_t>(s[2].str()));
      const uint16_t hour = static_cast<uint16_t>(boost::lexical_cast<uint32_t>(s[3].str()));
      const uint16_t minute = static_cast<uint16_t>(boost::lexical_cast<uint32_t>(s[4].str()));
      const uint16_t second = static_cast<uint16_t>(boost::lexical_cast<uint32_t>(s[5].str()));
      const uint16_t month = SyslogMonth(s[1].str());
      if (month != 0) {
        const int m0 = local.tm_mon + 1;
        const uint16_t year = static_cast<uint16_t>(
            local.tm_year + 1900 - ((month < m0 || (month == m0 && day <= local.tm_mday)) ? 0 : 1));
        date.Set(year, month, day, hour, minute, second, 0, offset);
        parsed = true;
      }
    } catch (const std::exception&) {
    }
  }
  if (!parsed) date.Set(1970, 1, 1, 12, 0, 0, 0, offset);
  properties.emplace("MessageTimestamp", TCIMValue(date));
  if (!message.empty()) properties.emplace("Message", TCIMValue(message));
  if (!source.empty()) properties.emplace("Source", TCIMValue(source));
  if (!host.empty()) properties.emplace("HostName", TCIMValue(host));
  return properties;
}

void BM_RegexRecordProperties(benchmark::State& state) {
  TLineCycle lines;
  for (auto _ : state) benchmark::DoNotOptimize(RegexRecordProperties(lines.Next()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegexRecordProperties);

}  // namespace

BENCHMARK_MAIN();
