// TEventLog::GetDate with "today" fixed at 15 March 2024 (through libfaketime) and a fixed
// zone: year choice, fallback, messages and the UTC offset of each stamp's own local time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "hostkit.h"

namespace {

const char kFakeTimeLibrary[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
const char kConversion[] = "2 Eventlog: Could not get integer conversion for date string.";

struct TDateCase {
  std::string stamp;
  std::string dmtf;
  std::string message;  // "SEVERITY TEXT", or "" when none is written
};

struct TDateResult {
  std::string dmtf;
  std::vector<std::string> messages;
};

// The driver's results for the stamps, read on 15 March 2024 at noon in the zone.
std::vector<TDateResult> RunDriver(const std::string& zone,
                                   const std::vector<std::string>& stamps) {
  if (access(kFakeTimeLibrary, R_OK) != 0) {
    ADD_FAILURE() << kFakeTimeLibrary << " is missing: install the faketime package";
    return {};
  }
  const bool named = zone.find('/') != std::string::npos && zone.find(',') == std::string::npos;
  if (named && access(("/usr/share/zoneinfo/" + zone).c_str(), R_OK) != 0) {
    ADD_FAILURE() << "zone " << zone << " is missing: install the tzdata package";
    return {};
  }
  std::string asan = "verify_asan_link_order=0";
  if (const char* given = std::getenv("ASAN_OPTIONS")) asan = std::string(given) + ":" + asan;
  const hvxkit::TRunResult run = hvxkit::Run(HVX_DATE_DRIVER, stamps,
                                             {{"LD_PRELOAD", kFakeTimeLibrary},
                                              {"FAKETIME", "@2024-03-15 12:00:00"},
                                              {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
                                              {"ASAN_OPTIONS", asan},
                                              {"TZ", zone}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<TDateResult> results;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) {
    if (line.rfind("  ", 0) == 0 && !results.empty())
      results.back().messages.push_back(line.substr(2));
    else
      results.push_back({line, {}});
  }
  return results;
}

void ExpectDates(const std::string& zone, const std::vector<TDateCase>& cases) {
  std::vector<std::string> stamps;
  stamps.reserve(cases.size());
  for (const auto& c : cases) stamps.push_back(c.stamp);
  const std::vector<TDateResult> results = RunDriver(zone, stamps);
  ASSERT_EQ(results.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(zone + " '" + cases[i].stamp + "'");
    EXPECT_EQ(results[i].dmtf, cases[i].dmtf);
    const std::vector<std::string> expected = cases[i].message.empty()
                                                  ? std::vector<std::string>{}
                                                  : std::vector<std::string>{cases[i].message};
    EXPECT_EQ(results[i].messages, expected);
  }
}

const char kBerlinFallback[] = "19700101120000.000000+060";

// Berlin in winter (+060): summer records carry +120.
TEST(DateTest, YearChoiceFallbackAndMessagesInBerlin) {
  ExpectDates("Europe/Berlin",
              {
                  // This year up to today, whatever the time of day; last year after it.
                  {"Mar 15 23:59:59", "20240315235959.000000+060", ""},
                  {"Mar 16 00:00:00", "20230316000000.000000+060", ""},
                  {"Dec 31 23:59:59", "20231231235959.000000+060", ""},
                  {"Jan  1 00:00:00", "20240101000000.000000+060", ""},
                  {"Jan\t \t1 00:00:00", "20240101000000.000000+060", ""},
                  {"  Mar  1 10:00:00", "20240301100000.000000+060", ""},
                  {"Feb 29 08:00:00", "20240229080000.000000+060", ""},
                  // Offsets of the record's own local time.
                  {"Jul  4 12:00:00", "20230704120000.000000+120", ""},
                  {"Mar 26 01:59:59", "20230326015959.000000+060", ""},
                  {"Mar 26 03:00:00", "20230326030000.000000+120", ""},
                  {"Oct 29 01:59:59", "20231029015959.000000+120", ""},
                  {"Oct 29 03:00:00", "20231029030000.000000+060", ""},
                  // Not a stamp, or not a known month: fallback without a message.
                  {"Mar  1 10:00:00 ", kBerlinFallback, ""},
                  {"Mar  1  10:00:00", kBerlinFallback, ""},
                  {"Mar  1 9:00:00", kBerlinFallback, ""},
                  {"mar  1 10:00:00", kBerlinFallback, ""},
                  {"MAR  1 10:00:00", kBerlinFallback, ""},
                  {"Foo  1 10:00:00", kBerlinFallback, ""},
                  {"2024-01-05T14:03:27+01:00 myhost app: x", kBerlinFallback, ""},
                  {"", kBerlinFallback, ""},
                  // Day numbers keep their low 16 bits; beyond 32 bits they do not convert, which
                  // is reported even before an unknown month.
                  {"Jan 65537 10:00:00", "20240101100000.000000+060", ""},
                  {"Jan 0000000065537 10:00:00", "20240101100000.000000+060", ""},
                  {"Jan 4294967296 10:00:00", kBerlinFallback, kConversion},
                  {"Foo 4294967296 10:00:00", kBerlinFallback, kConversion},
                  // Values that the host rejects: the message carries the text right after "date".
                  {"Jan  0 10:00:00", kBerlinFallback, "2 Eventlog: Bad dateJan  0 10:00:00"},
                  {"Feb 30 10:00:00", kBerlinFallback, "2 Eventlog: Bad dateFeb 30 10:00:00"},
                  {"Jan 4294967295 10:00:00", kBerlinFallback,
                   "2 Eventlog: Bad dateJan 4294967295 10:00:00"},
                  {" Jan  5 24:00:00", kBerlinFallback, "2 Eventlog: Bad date Jan  5 24:00:00"},
              });
}

// New York is already on summer time (-240) on 15 March 2024; winter records carry -300.
TEST(DateTest, NegativeOffsetsInNewYork) {
  ExpectDates("America/New_York", {
                                      {"Jan 15 12:00:00", "20240115120000.000000-300", ""},
                                      {"Mar 10 01:59:59", "20240310015959.000000-300", ""},
                                      {"Mar 10 03:00:00", "20240310030000.000000-240", ""},
                                      {"Foo  1 10:00:00", "19700101120000.000000-240", ""},
                                  });
}

// A zone whose offset changes at half past the hour: each stamp gets the offset of its own
// minute, not one taken at some other moment of the same hour.
TEST(DateTest, OffsetChangeOffTheHour) {
  ExpectDates("XST-1XDT,M3.5.0/2:30,M10.5.0/3:30",
              {
                  {"Mar 26 02:10:00", "20230326021000.000000+060", ""},
                  {"Mar 26 03:45:00", "20230326034500.000000+120", ""},
                  {"Mar 26 02:20:00", "20230326022000.000000+060", ""},
                  {"Oct 29 02:10:00", "20231029021000.000000+120", ""},
                  {"Oct 29 03:45:00", "20231029034500.000000+060", ""},
                  {"Oct 29 03:50:00", "20231029035000.000000+060", ""},
              });
}

// The host's date-time carries offsets from -12:00 to +14:00. At those ends a stamp keeps its
// local time and offset; beyond them it is the same instant in UTC at +000 (across a day or a
// year where it falls), and so is the fallback; a stamp that is no date stays refused.
TEST(DateTest, OffsetsBeyondTheHostsRangeGiveTheInstantInUtc) {
  ExpectDates("<+14>-14", {
                              {"Jul  4 12:00:00", "20230704120000.000000+840", ""},
                              {"Foo  1 10:00:00", "19700101120000.000000+840", ""},
                          });
  ExpectDates("<-12>+12", {
                              {"Jan 15 12:00:00", "20240115120000.000000-720", ""},
                              {"Foo  1 10:00:00", "19700101120000.000000-720", ""},
                          });
  const char kUtcFallbackWest[] = "19700102120000.000000+000";
  ExpectDates("XXX+24",
              {
                  {"Jan 15 12:00:00", "20240116120000.000000+000", ""},
                  {"Jul  4 12:00:00", "20230705120000.000000+000", ""},
                  {"Dec 31 23:59:59", "20240101235959.000000+000", ""},
                  {"Feb 28 12:00:00", "20240229120000.000000+000", ""},
                  {"Jan  5 10:00:60", "20240106100060.000000+000", ""},
                  {"Foo  1 10:00:00", kUtcFallbackWest, ""},
                  {"Feb 30 10:00:00", kUtcFallbackWest, "2 Eventlog: Bad dateFeb 30 10:00:00"},
              });
  ExpectDates("XXX-15", {
                            {"Jan 15 12:00:00", "20240114210000.000000+000", ""},
                            {"Jan  1 00:00:00", "20231231090000.000000+000", ""},
                            {"Foo  1 10:00:00", "19691231210000.000000+000", ""},
                        });
  // Zones with summer time, one season inside the range and one beyond it: each stamp by the
  // offset of its own season, the fallback by today's (winter).
  ExpectDates("XXX-14YYY,M3.5.0,M10.5.0", {
                                              {"Jan 15 12:00:00", "20240115120000.000000+840", ""},
                                              {"Jul  4 12:00:00", "20230703210000.000000+000", ""},
                                              {"Foo  1 10:00:00", "19700101120000.000000+840", ""},
                                          });
  ExpectDates("XXX+13YYY,M3.5.0,M10.5.0", {
                                              {"Jan 15 12:00:00", "20240116010000.000000+000", ""},
                                              {"Jul  4 12:00:00", "20230704120000.000000-720", ""},
                                              {"Foo  1 10:00:00", "19700102010000.000000+000", ""},
                                          });
}

}  // namespace
