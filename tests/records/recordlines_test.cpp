// ReadRecordLines: the records of many lines, read on several threads when nothing is written,
// are those that ReadRecordLine gives line by line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readers/lines/syslogclock.h"
#include "recordread.h"
#include "tlog.h"

namespace {

// Sets TZ for the life of the object and puts the old value back afterwards.
class TZoneScope {
 public:
  explicit TZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) m_old = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TZoneScope() {
    if (m_old) {
      ::setenv("TZ", m_old->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  TZoneScope(const TZoneScope&) = delete;
  TZoneScope& operator=(const TZoneScope&) = delete;

 private:
  std::optional<std::string> m_old;
};

// A collector without info handle: it writes nothing.
class TQuietLog final : public TLog {
 public:
  bool GetCIMInstances(std::string /*className*/) override { return false; }
};

// Lines of every shape, with days and hours that run through the year (both changes of the
// zone's offset among them), stamps that do not convert, and days after "today".
std::vector<std::string> ManyLines(std::size_t count) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::vector<std::string> lines;
  lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t day = 1 + i % 31;
    const std::size_t hour = (i / 7) % 24;
    const std::string month = kMonths[(i / 31) % 12];
    const std::string time =
        (hour < 10 ? "0" : "") + std::to_string(hour) + ":30:0" + std::to_string(i % 10);
    switch (i % 8) {
      case 0:
        lines.push_back(month + " " + std::to_string(day) + " " + time + " web01 sshd[" +
                        std::to_string(i) + "]: session opened");
        break;
      case 1:
        lines.push_back(month + (day < 10 ? "  " : " ") + std::to_string(day) + " " + time +
                        ".123456 db cron: job " + std::to_string(i));
        break;
      case 2:
        lines.push_back("2026-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + "T" +
                        time + ".5+0" + std::to_string(i % 3) + ":00 vm app: m");
        break;
      case 3:
        lines.push_back(month + " 99999999999 " + time + " h p: conversion fails");
        break;
      case 4:
        lines.push_back("Feb 30 " + time + " h p: no such day");
        break;
      case 5:
        lines.push_back("-- MARK --");
        break;
      case 6:
        lines.push_back("Mar 29 02:" + std::to_string(10 + i % 50) + ":00 h kernel: gap hour");
        break;
      default:
        lines.push_back("Oct 25 02:" + std::to_string(10 + i % 50) + ":00 h kernel: twice");
        break;
    }
  }
  return lines;
}

TEST(RecordLinesTest, ManyLinesReadAsOneThreadReadsThemLineByLine) {
  const TZoneScope zone("Europe/Berlin");
  // Enough lines for four threads.
  const std::vector<std::string> texts = ManyLines(300000);
  const std::vector<std::string_view> lines(texts.begin(), texts.end());
  const TQuietLog quiet;
  TSyslogClock parallelClock, lineClock;
  parallelClock.SetToday(2026, 6, 15, 120);
  lineClock.SetToday(2026, 6, 15, 120);

  std::vector<sLogRecord> together(lines.size());
  ReadRecordLines(quiet, parallelClock, lines, together.data());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    sLogRecord one;
    ReadRecordLine(quiet, lineClock, lines[i], &one);
    const sLogRecord& other = together[i];
    if (one.stamp == other.stamp && one.hostName == other.hostName && one.source == other.source &&
        one.message == other.message)
      continue;
    ADD_FAILURE() << "line " << i << " '" << lines[i] << "': " << other.stamp.ToString()
                  << " instead of " << one.stamp.ToString();
    break;
  }
}

// A clock whose "today" is not taken yet takes it, as the first line read in order would.
TEST(RecordLinesTest, TheClockIsTakenOnceForAllThreads) {
  const std::vector<std::string> texts = ManyLines(140000);
  const std::vector<std::string_view> lines(texts.begin(), texts.end());
  const TQuietLog quiet;
  TSyslogClock clock;
  std::vector<sLogRecord> records(lines.size());
  ReadRecordLines(quiet, clock, lines, records.data());
  EXPECT_TRUE(clock.IsTaken());
  for (const sLogRecord& record : records) ASSERT_TRUE(record.stamp.IsSet());
}

}  // namespace
