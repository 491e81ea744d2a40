// The record cap that HVX_EVENTLOG_MAX sets: how many records one log yields for each kind of
// value, and where the conversion message stands among the run's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "hostkit.h"
#include "recordtree.h"
#include "teventlog.h"

namespace {

using hvxkit::THostKit;
using hvxkit::TTempTree;
using NQORHVX20::ILogger;
using namespace recordtree;

const char kConversionMessage[] =
    "Eventlog: Could not get integer conversion for MAX_LOGENTRIES string.";

// More lines than the default cap, so that the default shows as a cut.
const int kLogLines = 1030;

struct TCapCase {
  std::optional<std::string> value;  // nullopt: the variable is not set
  std::size_t records;
  bool conversionFails;
};

TEST(RecordCapTest, VariableSetsTheCapPerLog) {
  const TCapCase cases[] = {
      {std::nullopt, 1024, false},
      {"", 1024, false},
      {"0", 1024, false},
      {"000", 1024, false},
      {" 12 ", 12, false},
      {"\t3\r\n", 3, false},
      {"1", 1, false},
      {"1024", 1024, false},
      {"1031", kLogLines, false},
      {"18446744073709551615", kLogLines, false},
      {"ten", 1024, true},
      {"18446744073709551616", 1024, true},
      {"99999999999999999999999999", 1024, true},
      {"-1", 1024, true},
      {"1e3", 1024, true},
      {"+5", 1024, true},
      {"0x10", 1024, true},
      {"1 2", 1024, true},
      {" ", 1024, true},
  };
  TTempTree tree;
  tree.Write("/etc/syslog.conf", "*.* /var/log/messages\n");
  tree.Write("/etc/logrotate.conf", "rotate 1\n/var/log/messages {\n    missingok\n}\n");
  tree.Write("/var/log/messages", Lines("m", 1, kLogLines));
  for (const TCapCase& c : cases) {
    SCOPED_TRACE(c.value ? "'" + *c.value + "'" : std::string("(unset)"));
    TCapVariable cap(c.value);
    THostKit kit;
    kit.SetRoot(tree.Path());
    TEventLog collector(kit.Class(kRecordClass), kit.Provider());

    const TRecordList records = collector.GetLogInfo();

    ASSERT_EQ(records.size(), c.records);
    EXPECT_EQ(records.front().at("Message").ToString(), "m1030");
    EXPECT_EQ(records.back().at("Message").ToString(),
              "m" + std::to_string(kLogLines - c.records + 1));
    const Strings truncation = kit.Messages(kTruncationSeverity);
    if (c.records < static_cast<std::size_t>(kLogLines)) {
      EXPECT_EQ(truncation, (Strings{"/var/log/messages Log collection truncated after " +
                                     std::to_string(c.records) + " entries"}));
    } else {
      EXPECT_TRUE(truncation.empty());
    }
    // The conversion message follows the logrotate configuration's messages and comes before
    // the first log's.
    const Strings messages = kit.Messages();
    const auto conversion = std::find(messages.begin(), messages.end(), kConversionMessage);
    if (!c.conversionFails) {
      EXPECT_EQ(conversion, messages.end());
      continue;
    }
    ASSERT_NE(conversion, messages.end());
    EXPECT_EQ(kit.Messages(ILogger::eStatus), (Strings{kConversionMessage}));
    EXPECT_EQ(*(conversion - 1), "Exiting TLogRotate::GetLogrotateConfigData routine");
    EXPECT_EQ(*(conversion + 1), "Entering TEventLog::GetLogRecordProperties routine");
  }
}

// The cap holds for each log separately, not for the request.
TEST(RecordCapTest, AppliesToEachLogSeparately) {
  TTempTree tree;
  tree.Write("/etc/syslog.conf", "*.* /var/log/messages\nauth.* /var/log/secure\n");
  tree.Write("/var/log/messages", Lines("m", 1, 4));
  tree.Write("/var/log/secure", Lines("s", 1, 2));
  TCapVariable cap(std::string("3"));
  THostKit kit;
  kit.SetRoot(tree.Path());
  TEventLog collector(kit.Class(kRecordClass), kit.Provider());

  const TRecordList records = collector.GetLogInfo();

  EXPECT_EQ(Described(records), Concat({Described("/var/log/messages", {"m4", "m3", "m2"}),
                                        Described("/var/log/secure", {"s2", "s1"})}));
  EXPECT_EQ(kit.Messages(kTruncationSeverity),
            (Strings{"/var/log/messages Log collection truncated after 3 entries"}));
}

}  // namespace
