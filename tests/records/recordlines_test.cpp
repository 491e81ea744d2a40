// ReadRecordLines: the records and messages of many lines, read on several threads, are those
// that ReadRecordLine gives line by line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit.h"
#include "readers/lines/syslogclock.h"
#include "recordread.h"
#include "suitehelpers.h"
#include "tlog.h"

namespace {

// A collector; with the host kit's info handle it writes its messages to the kit.
class TCollector final : public TLog {
 public:
  TCollector() = default;
  explicit TCollector(const hvxkit::THostKit& kit) : TLog(nullptr, kit.Provider()) {}
  bool GetCIMInstances(std::string /*className*/) override { return false; }
};

// Lines of every shape, with days and hours that run through the year (both changes of the
// zone's offset among them), stamps that do not convert, and days after "today".
std::vector<std::string> ManyLines(std::size_t count) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::vector<std::string> lines;
  lines.reserve(count);
  char line[160];
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned n = static_cast<unsigned>(i);
    const char* const month = kMonths[(n / 31) % 12];
    const unsigned day = 1 + n % 31;
    const unsigned hour = (n / 7) % 24;
    const unsigned second = n % 10;
    switch (n % 8) {
      case 0:
        std::snprintf(line, sizeof line, "%s %u %02u:30:0%u web01 sshd[%u]: session opened", month,
                      day, hour, second, n);
        break;
      case 1:
        std::snprintf(line, sizeof line, "%s %2u %02u:30:0%u.123456 db cron: job %u", month, day,
                      hour, second, n);
        break;
      case 2:
        std::snprintf(line, sizeof line, "2026-0%u-1%uT%02u:30:0%u.5+0%u:00 vm app: m", 1 + n % 9,
                      n % 10, hour, second, n % 3);
        break;
      case 3:
        std::snprintf(line, sizeof line, "%s 99999999999 %02u:30:0%u h p: conversion fails", month,
                      hour, second);
        break;
      case 4:
        std::snprintf(line, sizeof line, "Feb 30 %02u:30:0%u h p: no such day", hour, second);
        break;
      case 5:
        std::snprintf(line, sizeof line, "-- MARK --");
        break;
      case 6:
        std::snprintf(line, sizeof line, "Mar 29 02:%02u:00 h kernel: gap hour", 10 + n % 50);
        break;
      default:
        std::snprintf(line, sizeof line, "Oct 26 02:%02u:00 h kernel: twice", 10 + n % 50);
        break;
    }
    lines.emplace_back(line);
  }
  return lines;
}

// The messages too: stamps that do not convert and days the host refuses are among the lines,
// read in a zone with both changes of its offset.
TEST(RecordLinesTest, ManyLinesReadAsOneThreadReadsThemLineByLine) {
  // Central European rules written out, so that no zone database is needed.
  const hvxkit::TScopedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // Enough lines for four threads.
  const std::vector<std::string> texts = ManyLines(300000);
  const std::vector<std::string_view> lines(texts.begin(), texts.end());

  std::vector<sLogRecord> together(lines.size());
  std::vector<std::string> togetherMessages;
  {
    const hvxkit::THostKit kit;
    TSyslogClock clock;
    clock.SetToday(2026, 6, 15, 120);
    ReadRecordLines(TCollector(kit), clock, lines, together.data());
    togetherMessages = kit.Messages();
  }
  std::vector<sLogRecord> oneByOne(lines.size());
  std::vector<std::string> oneByOneMessages;
  {
    const hvxkit::THostKit kit;
    const TCollector collector(kit);
    TSyslogClock clock;
    clock.SetToday(2026, 6, 15, 120);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ReadRecordLine(collector, clock, lines[i], &oneByOne[i]);
    }
    oneByOneMessages = kit.Messages();
  }

  EXPECT_FALSE(oneByOneMessages.empty());
  EXPECT_EQ(togetherMessages, oneByOneMessages);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const sLogRecord& one = oneByOne[i];
    const sLogRecord& other = together[i];
    if (one.stamp == other.stamp && one.hostName == other.hostName && one.source == other.source &&
        one.message == other.message)
      continue;
    ADD_FAILURE() << "line " << i << " '" << lines[i] << "': " << other.stamp.ToString()
                  << " instead of " << one.stamp.ToString();
    break;
  }
}

// A clock whose "today" is not taken yet takes it before the threads start, so that every line
// is read against it: the records are those of a clock given that "today" from the start.
TEST(RecordLinesTest, TheClockIsTakenOnceForAllThreads) {
  const std::vector<std::string> texts = ManyLines(140000);
  const std::vector<std::string_view> lines(texts.begin(), texts.end());
  TSyslogClock clock;
  std::vector<sLogRecord> records(lines.size());
  ReadRecordLines(TCollector(), clock, lines, records.data());
  ASSERT_TRUE(clock.IsTaken());
  TSyslogClock fixed;
  fixed.SetToday(clock.Year(), clock.Month(), clock.Day(), clock.CurrentOffset());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    sLogRecord one;
    ReadRecordLine(TCollector(), fixed, lines[i], &one);
    ASSERT_EQ(records[i].stamp, one.stamp) << "line " << i << " '" << lines[i] << "'";
  }
}

}  // namespace
