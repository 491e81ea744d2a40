// Lines stamped the way today's syslog daemons write them: an RFC 3339 stamp with its own date,
// fraction and offset, or a classic stamp with a fraction. SplitSyslogLine over good and bad
// stamps, and the record's MessageTimestamp through GetRecordProperties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostkit.h"
#include "readers/lines/syslogline.h"
#include "suitehelpers.h"
#include "teventlog.h"

namespace {

using NQORHVX20::ILogger;

struct TRfcCase {
  std::string line;
  uint16_t year, month, day, hour, minute, second;
  uint32_t microsecond;
  int16_t offset;
  std::string hostName, source, message;
};

const std::vector<TRfcCase> kRfcLines = {
    {"2026-12-25T06:04:02.575226+00:00 vm myprog: hello world", 2026, 12, 25, 6, 4, 2, 575226, 0,
     "vm", "myprog", "hello world"},
    {"  2026-12-25T06:04:02Z vm su[812]: x: y", 2026, 12, 25, 6, 4, 2, 0, 0, "vm", "su[812]",
     "x: y"},
    {"2026-01-05T14:03:27.5-05:30 host app: m", 2026, 1, 5, 14, 3, 27, 500000, -330, "host", "app",
     "m"},
    {"2024-02-29t23:59:60.1234567+14:00 h p: m", 2024, 2, 29, 23, 59, 60, 123456, 840, "h", "p",
     "m"},
    {"2026-12-25T06:04:02.000001z\th p: m", 2026, 12, 25, 6, 4, 2, 1, 0, "h", "p", "m"},
    // The tail reads as a classic line's: no colon, no host or source.
    {"2026-12-25T06:04:02+01:00 vm -- MARK --", 2026, 12, 25, 6, 4, 2, 0, 60, "", "",
     "vm -- MARK --"},
    // A stamp alone: its date-time, and the whole line as the message.
    {"2026-12-25T06:04:02+01:00", 2026, 12, 25, 6, 4, 2, 0, 60, "", "",
     "2026-12-25T06:04:02+01:00"},
    {"2026-12-25T06:04:02+01:00 ", 2026, 12, 25, 6, 4, 2, 0, 60, "", "", " "},
};

TEST(StampedLineTest, Rfc3339LinesCarryTheirOwnStamp) {
  for (const TRfcCase& c : kRfcLines) {
    SCOPED_TRACE("'" + c.line + "'");
    const sSyslogFields fields = SplitSyslogLine(c.line);
    ASSERT_EQ(fields.shape, ELineShape::eRfc3339);
    EXPECT_EQ(fields.rfc3339.year, c.year);
    EXPECT_EQ(fields.rfc3339.month, c.month);
    EXPECT_EQ(fields.rfc3339.day, c.day);
    EXPECT_EQ(fields.rfc3339.hour, c.hour);
    EXPECT_EQ(fields.rfc3339.minute, c.minute);
    EXPECT_EQ(fields.rfc3339.second, c.second);
    EXPECT_EQ(fields.rfc3339.microsecond, c.microsecond);
    EXPECT_EQ(fields.rfc3339.utcOffset, c.offset);
    EXPECT_EQ(fields.hostName, c.hostName);
    EXPECT_EQ(fields.source, c.source);
    EXPECT_EQ(fields.message, c.message);
  }
}

// Stamps that are no valid RFC 3339 date and time leave the line as the classic reading has
// it: no known shape, the whole line the message.
TEST(StampedLineTest, InvalidRfc3339StampsLeaveTheLineUnread) {
  const std::vector<std::string> lines = {
      "2026-13-25T06:04:02Z h p: m",        // month 13
      "2026-00-25T06:04:02Z h p: m",        // month 0
      "2026-02-29T06:04:02Z h p: m",        // no leap year
      "2026-04-31T06:04:02Z h p: m",        // April has 30 days
      "2026-12-00T06:04:02Z h p: m",        // day 0
      "2026-12-25T24:00:00Z h p: m",        // hour 24
      "2026-12-25T06:60:00Z h p: m",        // minute 60
      "2026-12-25T06:04:61Z h p: m",        // second 61
      "2026-12-25T06:04:02 h p: m",         // no offset
      "2026-12-25T06:04:02.+00:00 h p: m",  // a dot without digits
      "2026-12-25T06:04:02+0100 h p: m",    // offset without colon
      "2026-12-25T06:04:02+24:00 h p: m",   // offset hours 24
      "2026-12-25T06:04:02+01:60 h p: m",   // offset minutes 60
      "2026-12-25 06:04:02+01:00 h p: m",   // a blank for the T
      "2026-12-25T6:04:02+01:00 h p: m",    // one-digit hour
      "2026-12-25T06:04:02+01:00x h p: m",  // no white space after the stamp
      "26-12-25T06:04:02+01:00 h p: m",     // two-digit year
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE("'" + line + "'");
    const sSyslogFields fields = SplitSyslogLine(line);
    EXPECT_EQ(fields.shape, ELineShape::eOther);
    EXPECT_EQ(fields.stamp, line);
    EXPECT_EQ(fields.message, line);
    EXPECT_TRUE(fields.hostName.empty());
  }
}

struct TClassicCase {
  std::string line;
  std::string stamp;
  uint32_t microsecond;
  std::string hostName, source, message;
};

// A classic stamp directly followed by "." and digits takes them as its fraction; anything else
// after the stamp is read as before.
TEST(StampedLineTest, ClassicStampsTakeADirectFraction) {
  const std::vector<TClassicCase> cases = {
      {"Dec 25 06:04:02.575226 vm myprog: hello", "Dec 25 06:04:02", 575226, "vm", "myprog",
       "hello"},
      {"Dec 25 06:04:02.5 vm myprog: hello", "Dec 25 06:04:02", 500000, "vm", "myprog", "hello"},
      {"Dec 25 06:04:02.12345678 vm p: m", "Dec 25 06:04:02", 123456, "vm", "p", "m"},
      {"Dec 25 06:04:02.5", "Dec 25 06:04:02", 500000, "", "", "Dec 25 06:04:02.5"},
      // No digit after the dot: no fraction, the dot starts the source field as before.
      {"Dec 25 06:04:02.x h p: m", "Dec 25 06:04:02", 0, ".x", "h p", "m"},
      // A fraction that no tail can follow: read as the plain stamp with its old tail.
      {"Dec 25 06:04:02.5:m", "Dec 25 06:04:02", 0, "", "", "m"},
      {"Dec 25 06:04:02 .5 h p: m", "Dec 25 06:04:02", 0, ".5", "h p", "m"},
  };
  for (const TClassicCase& c : cases) {
    SCOPED_TRACE("'" + c.line + "'");
    const sSyslogFields fields = SplitSyslogLine(c.line);
    ASSERT_EQ(fields.shape, ELineShape::eClassic);
    EXPECT_EQ(fields.stamp, c.stamp);
    EXPECT_EQ(fields.microsecond, c.microsecond);
    EXPECT_EQ(fields.hostName, c.hostName);
    EXPECT_EQ(fields.source, c.source);
    EXPECT_EQ(fields.message, c.message);
  }
}

std::string StampOf(TEventLog& collector, const std::string& line) {
  return collector.GetRecordProperties(line).at("MessageTimestamp").ToString();
}

// The record keeps the stamp's own offset, whatever the local zone, and its microseconds.
TEST(StampedLineTest, RecordsCarryTheStampsDateTime) {
  hvxkit::THostKit kit;
  TEventLog collector(kit.Class(hvxkit::kRecordClass), kit.Provider());
  EXPECT_EQ(StampOf(collector, "2026-12-25T06:04:02.575226+00:00 vm p: m"),
            "20261225060402.575226+000");
  EXPECT_EQ(StampOf(collector, "2026-07-01T23:00:00.5-05:30 vm p: m"), "20260701230000.500000-330");
  EXPECT_EQ(StampOf(collector, "2024-02-29T12:00:00+14:00 vm p: m"), "20240229120000.000000+840");
  // Month, day, time and fraction of a classic stamp; its year and offset come from the clock.
  EXPECT_EQ(StampOf(collector, "Dec 25 06:04:02.575226 vm p: m").substr(4, 17),
            "1225060402.575226");
  EXPECT_TRUE(kit.Messages(ILogger::eStatus).empty());
}

// An offset that the host's date-time does not hold is reported like any bad date, and the
// record gets the fallback.
TEST(StampedLineTest, AnOffsetTheHostRefusesGivesTheFallback) {
  hvxkit::THostKit kit;
  TEventLog collector(kit.Class(hvxkit::kRecordClass), kit.Provider());
  const NQORHVX20::PropertyMap properties =
      collector.GetRecordProperties("2026-12-25T06:04:02+23:00 vm p: m");
  EXPECT_EQ(properties.at("MessageTimestamp").ToString().substr(0, 21), "19700101120000.000000");
  EXPECT_EQ(properties.at("HostName").ToString(), "vm");
  EXPECT_EQ(kit.Messages(ILogger::eStatus),
            std::vector<std::string>{"Eventlog: Bad date2026-12-25T06:04:02+23:00"});
}

}  // namespace
