// hvxhost's JSON Lines stay valid JSON whatever bytes a log or a file name holds: control
// characters are escaped, and invalid UTF-8 becomes U+FFFD while valid UTF-8 passes unchanged.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "hostkit.h"

namespace {

using hvxkit::TTempTree;

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Every byte value but the line feed, in ascending order.
std::string AllBytesButLineFeed() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) {
    if (value != '\n') bytes += static_cast<char>(value);
  }
  return bytes;
}

struct THostJson {
  std::vector<nlohmann::json> objects;
  std::string raw;
};

THostJson RunJson(const TTempTree& tree) {
  const hvxkit::TRunResult run =
      hvxkit::RunHost({"--root", tree.Path(), "--format", "json"}, {{"HVX_EVENTLOG_MAX", ""}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  THostJson result{{}, run.out};
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    try {
      result.objects.push_back(nlohmann::json::parse(line));
    } catch (const nlohmann::json::exception& error) {
      ADD_FAILURE() << "not JSON: " << error.what();
    }
  }
  return result;
}

// The string values of the records of one log, by property name, in output order.
std::vector<nlohmann::json> RecordsOf(const THostJson& output, const std::string& logName) {
  std::vector<nlohmann::json> records;
  for (const nlohmann::json& object : output.objects) {
    if (object.value("class", "") == "QORXA_LinuxEventLogRecord" &&
        object["properties"].value("LogName", "") == logName)
      records.push_back(object["properties"]);
  }
  return records;
}

TEST(HvxhostJsonTest, AnyBytesGiveValidJsonLines) {
  TTempTree tree;
  const std::string badName = "/var/log/bad\xff\xfe name";
  const std::string goodUtf8 = "caf\xC3\xA9 \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
  const std::string invalidUtf8 =
      "\xC3\x28 \xA0\xA1 \xE2\x28\xA1 \xF0\x90\x28\xBC \xF8\xA1\xA1\xA1\xA1 \xED\xA0\x80 \xC0\xAF";
  tree.Write("/etc/syslog.conf", "*.* /var/log/bytes\n*.* " + badName + "\n");
  tree.Write("/var/log/bytes",
             "Jan  5 10:00:00 host app: " + AllBytesButLineFeed() + "\n" +
                 "Jan  5 10:00:01 host app: \x01\x02\x1b[31m\x7f\t\r\x0b\x0c end\n" +
                 "Jan  5 10:00:02 host app: " + invalidUtf8 + "\n" + "Jan  5 10:00:03 host app: " +
                 goodUtf8 + "\n" + "Jan  5 10:00:04 ho\"st a\\pp: quote \" and backslash \\\n");
  tree.Write(badName, "Jan  5 10:00:00 host app: in a badly named file\n");

  const THostJson output = RunJson(tree);
  // 2 logs, 6 records, 6 associations.
  ASSERT_EQ(output.objects.size(), 14u);
  for (unsigned char byte : output.raw) {
    EXPECT_TRUE(byte >= 0x20 || byte == '\n') << "raw control byte " << int(byte);
  }
  for (const nlohmann::json& object : output.objects) {
    ASSERT_TRUE(object.is_object());
    EXPECT_TRUE(object["class"].is_string());
    EXPECT_TRUE(object["path"].is_string());
    ASSERT_TRUE(object["properties"].is_object());
    for (const auto& property : object["properties"].items())
      EXPECT_TRUE(property.value().is_string() || property.value().is_null()) << property.key();
  }

  const auto records = RecordsOf(output, "/var/log/bytes");
  ASSERT_EQ(records.size(), 5u);
  // Newest first.
  EXPECT_EQ(records[0].value("Message", ""), "quote \" and backslash \\");
  EXPECT_EQ(records[0].value("HostName", ""), "ho\"st");
  EXPECT_EQ(records[0].value("Source", ""), "a\\pp");
  EXPECT_EQ(records[1].value("Message", ""), goodUtf8);
  const std::string replaced = records[2].value("Message", "");
  EXPECT_NE(replaced.find(kReplacement), std::string::npos);
  EXPECT_EQ(replaced.find('\xF8'), std::string::npos);
  EXPECT_EQ(records[3].value("Message", ""), "\x01\x02\x1b[31m\x7f\t\r\x0b\x0c end");
  // The ASCII bytes pass unchanged, NUL included; every byte above them is replaced.
  const std::string all = records[4].value("Message", "");
  std::string ascii;
  for (int value = 0; value < 0x80; ++value) {
    if (value != '\n') ascii += static_cast<char>(value);
  }
  ASSERT_EQ(all.compare(0, ascii.size(), ascii), 0);
  std::string rest = all.substr(ascii.size());
  ASSERT_FALSE(rest.empty());
  while (rest.compare(0, kReplacement.size(), kReplacement) == 0)
    rest.erase(0, kReplacement.size());
  EXPECT_EQ(rest, "");

  // The badly named log: its name, its record's log name and the references all replaced
  // alike, so that they still match one another.
  const std::string shownName = "/var/log/bad" + kReplacement + kReplacement + " name";
  std::size_t named = 0;
  for (const nlohmann::json& object : output.objects) {
    const auto& properties = object["properties"];
    if (properties.value("Name", "") == shownName) ++named;
    if (properties.value("LogName", "") == shownName) ++named;
  }
  EXPECT_EQ(named, 2u);
}

}  // namespace
