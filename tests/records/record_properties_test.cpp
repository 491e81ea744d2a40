// TEventLog::GetRecordProperties over the line shapes that syslog files hold, and the record
// numbering of GetLogRecordKeyProperties across collectors.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hostkit.h"
#include "readers/lines/syslogline.h"
#include "readers/lines/syslogstamp.h"
#include "readers/textscan.h"
#include "suitehelpers.h"
#include "teventlog.h"

namespace {

using hvxkit::kRecordClass;
using NQORHVX20::ILogger;

const char kFallbackPrefix[] = "19700101120000.000000";

struct TLineCase {
  std::string line;
  std::string stamp;  // the text whose time stamp the record carries; "" for the fallback
  std::string hostName, source, message;  // "" when the property is absent
};

const std::vector<TLineCase> kLineCases = {
    // Host and program; later colons stay in the message.
    {"Jan  5 14:03:27 myhost kernel: eth0: link up", "Jan  5 14:03:27", "myhost", "kernel",
     "eth0: link up"},
    {"Jan  5 14:03:27 myhost su[812]: authentication ok", "Jan  5 14:03:27", "myhost", "su[812]",
     "authentication ok"},
    {"Jan  5 14:03:27 myhost app[1]:x", "Jan  5 14:03:27", "myhost", "app[1]", "x"},
    // The source is everything after the first blank, blanks included.
    {"Jan  5 14:03:27 a b c: d", "Jan  5 14:03:27", "a", "b c", "d"},
    {"Jan  5 14:03:27 myhost  cron: job done", "Jan  5 14:03:27", "myhost", " cron", "job done"},
    {"Jan  5 14:03:27 myhost cron : job done", "Jan  5 14:03:27", "myhost", "cron ", "job done"},
    {"Jan  5 14:03:27 myhost cron:", "Jan  5 14:03:27", "myhost", "cron", ""},
    {"Jan  5 14:03:27 myhost cron:: job done", "Jan  5 14:03:27", "myhost", "cron", "job done"},
    // No colon: the source field is the message.
    {"Jan  5 14:03:27 myhost -- MARK --", "Jan  5 14:03:27", "", "", "myhost -- MARK --"},
    {"Jan  5 14:03:27 myhost cron ", "Jan  5 14:03:27", "", "", "myhost cron "},
    // A source field without a blank, or split by a tab only, gives neither host nor source.
    {"Jan  5 14:03:27 myhost: restarted", "Jan  5 14:03:27", "", "", "restarted"},
    {"Jan  5 14:03:27 myhost\tcron: job done", "Jan  5 14:03:27", "", "", "job done"},
    {"Jan  5 14:03:27 node:7 app: x", "Jan  5 14:03:27", "", "", "7 app: x"},
    {"Jan  5 14:03:27   : x", "Jan  5 14:03:27", "", "", "x"},
    // White space: optional after the stamp, dropped before it and after the colons, kept at
    // the end; tabs and carriage returns count as white space.
    {"Jan  5 14:03:27myhost app: x", "Jan  5 14:03:27", "myhost", "app", "x"},
    {" \tJan\t5\t14:03:27 \t myhost app: \t x \r", "Jan\t5\t14:03:27", "myhost", "app", "x \r"},
    // A stamp alone is no match, but its text still parses as a stamp.
    {"Jan  5 14:03:27", "Jan  5 14:03:27", "", "", "Jan  5 14:03:27"},
    {"  Jan  5 14:03:27", "Jan  5 14:03:27", "", "", "  Jan  5 14:03:27"},
    {"Jan  5 14:03:27 ", "Jan  5 14:03:27", "", "", " "},
    // Other shapes: the whole line is the message, with the fallback time stamp.
    {"2024-01-05 14:03:27+01:00 myhost app: x", "", "", "",
     "2024-01-05 14:03:27+01:00 myhost app: x"},
    {"Jan  5 14:03:27:x", "", "", "", "Jan  5 14:03:27:x"},
    {"   ", "", "", "", "   "},
    {"", "", "", "", ""},
};

std::map<std::string, std::string> Texts(const PropertyMap& properties) {
  std::map<std::string, std::string> texts;
  for (const auto& [name, value] : properties) texts[name] = value.ToString();
  return texts;
}

TEST(RecordPropertiesTest, LineShapes) {
  hvxkit::THostKit kit;
  TEventLog collector(kit.Class(kRecordClass), kit.Provider());
  for (const auto& c : kLineCases) {
    SCOPED_TRACE("'" + c.line + "'");
    const PropertyMap properties = collector.GetRecordProperties(c.line);
    std::map<std::string, std::string> expected;
    if (!c.hostName.empty()) expected["HostName"] = c.hostName;
    if (!c.source.empty()) expected["Source"] = c.source;
    if (!c.message.empty()) expected["Message"] = c.message;
    expected["MessageTimestamp"] = c.stamp.empty() ? Texts(properties)["MessageTimestamp"]
                                                   : collector.GetDate(c.stamp).ToString();
    EXPECT_EQ(Texts(properties), expected);
    ASSERT_EQ(properties.count("MessageTimestamp"), 1u);
    const NQORHVX20::TCIMDateTime* date = properties.at("MessageTimestamp").GetDateTimePtr();
    ASSERT_NE(date, nullptr);
    if (c.stamp.empty()) {
      EXPECT_EQ(date->ToString().substr(0, 21), kFallbackPrefix);
    } else {
      EXPECT_EQ(date->Month(), 1);
      EXPECT_EQ(date->Day(), 5);
      EXPECT_EQ(date->Hour(), 14);
      EXPECT_EQ(date->Second(), 27);
    }
  }
  EXPECT_EQ(kit.Messages(), std::vector<std::string>{});
}

// The stamp of a matched line goes through the date rules with its own text, messages included.
TEST(RecordPropertiesTest, StampOfAMatchedLineIsReadLikeGetDate) {
  hvxkit::THostKit kit;
  TEventLog collector(kit.Class(kRecordClass), kit.Provider());
  const PropertyMap properties = collector.GetRecordProperties("  Jan 32 14:03:27 myhost app: x");
  EXPECT_EQ(properties.at("HostName").ToString(), "myhost");
  EXPECT_EQ(properties.at("Source").ToString(), "app");
  EXPECT_EQ(properties.at("Message").ToString(), "x");
  EXPECT_EQ(properties.at("MessageTimestamp").ToString().substr(0, 21), kFallbackPrefix);
  EXPECT_EQ(kit.Messages(ILogger::eStatus),
            std::vector<std::string>{"Eventlog: Bad dateJan 32 14:03:27"});
}

// A collected record is the map of its line read alone, plus its log's name and its keys: the
// collection holds records as read fields and builds their maps only when they are taken.
TEST(RecordPropertiesTest, CollectedRecordsCarryTheMapsOfTheirLines) {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  std::string text;
  std::vector<std::string> lines;
  for (const auto& c : kLineCases) {
    if (c.line.empty()) continue;
    text += c.line + "\n";
    lines.insert(lines.begin(), c.line);  // records come newest first
  }
  tree.Write("var/log/messages", text);
  kit.SetRoot(tree.Path());

  TEventLog collector(kit.Class(kRecordClass), kit.Provider());
  TRecordList records;
  collector.GetLogRecordProperties("/var/log/messages", &records);
  ASSERT_EQ(records.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("'" + lines[i] + "'");
    PropertyMap expected = collector.GetRecordProperties(lines[i]);
    expected.emplace("LogName", NQORHVX20::TCIMValue("/var/log/messages"));
    AddRecordKeys(std::stoull(records[i].at("RecordID").ToString()), &expected);
    EXPECT_EQ(Texts(records[i]), Texts(expected));
    for (const auto& [name, value] : expected) {
      EXPECT_EQ(records[i].at(name).GetType(), value.GetType()) << name;
    }
  }
}

// The line parser cuts host and source as the collector's first-token splitter would.
TEST(RecordPropertiesTest, SourceSplitAgreesWithFirstTokenSplitter) {
  hvxkit::THostKit kit;
  TEventLog collector(kit.Class(kRecordClass), kit.Provider());
  std::vector<std::string> fields = {" ",      "\t",        "a",
                                     "a ",     "a b",       "a  b",
                                     "a b c ", "a\tb c",    "host prog[12]",
                                     "x  ",    "\xff \xfe", std::string("a\0 b", 4)};
  for (const auto& c : kLineCases) {
    sSyslogLine groups;
    if (MatchSyslogLine(c.line, &groups)) fields.emplace_back(groups.source);
  }
  for (std::string& field : fields) {
    SCOPED_TRACE("'" + field + "'");
    const std::vector<std::string> tokens = collector.MultiStringFirstTok(field, " ");
    const textscan::sFirstToken split = textscan::SplitFirstToken(field, " ");
    std::vector<std::string> mine;
    if (!split.token.empty()) mine.emplace_back(split.token);
    if (!split.rest.empty()) mine.emplace_back(split.rest);
    EXPECT_EQ(mine, tokens);
  }
}

// Record numbers of the records that one collector builds from a log of three lines.
std::vector<long long> NumbersOfOneCollector(const hvxkit::THostKit& kit,
                                             const std::string& logFile) {
  TEventLog collector(kit.Class(kRecordClass), kit.Provider());
  TRecordList records;
  collector.GetLogRecordProperties(logFile, &records);
  std::vector<long long> numbers;
  for (const PropertyMap& record : records) {
    EXPECT_EQ(record.at("LogCreationClassName").ToString(), "QORXA_LinuxMessageLog");
    EXPECT_EQ(record.at("CreationClassName").ToString(), kRecordClass);
    const std::string id = record.at("RecordID").ToString();
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
    numbers.push_back(std::stoll(id));
  }
  return numbers;
}

TEST(RecordNumberTest, RisesByOneAcrossCollectorsAndRequests) {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  tree.Write("etc/syslog.conf", "*.info /var/log/messages\n");
  tree.Write("var/log/messages",
             "Jan  5 14:03:27 myhost a: one\nJan  5 14:03:28 myhost b: two\n"
             "Jan  5 14:03:29 myhost c: three\n");
  kit.SetRoot(tree.Path());

  const std::vector<long long> first = NumbersOfOneCollector(kit, "/var/log/messages");
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[1], first[0] + 1);
  EXPECT_EQ(first[2], first[0] + 2);
  const std::vector<long long> second = NumbersOfOneCollector(kit, "/var/log/messages");
  EXPECT_EQ(second, (std::vector<long long>{first[0] + 3, first[0] + 4, first[0] + 5}));

  // A whole request, after a message-log collector, goes on from there too.
  TEventLog messageLogs(kit.Class("QORXA_LinuxMessageLog"), kit.Provider());
  EXPECT_TRUE(messageLogs.GetCIMInstances());
  TEventLog records(kit.Class(kRecordClass), kit.Provider());
  EXPECT_TRUE(records.GetCIMInstances());
  std::vector<std::string> committed;
  for (const auto& instance : kit.Committed(kRecordClass))
    committed.push_back(hvxkit::THostKit::Property(*instance, "RecordID"));
  EXPECT_EQ(committed,
            (std::vector<std::string>{std::to_string(first[0] + 6), std::to_string(first[0] + 7),
                                      std::to_string(first[0] + 8)}));
}

}  // namespace
