// Message logs end to end: hvxhost loads the real plug-in and runs one request over a system
// tree given with --root.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostkit.h"
#include "suitehelpers.h"

namespace {

using hvxkit::kMessageLogClass;
using hvxkit::ReadTestData;
using hvxkit::RunHost;
using hvxkit::SplitLines;
using hvxkit::TTempTree;

// The fixture configuration with the logs that exist on the test system: every configured
// one but the mail log, and of the defaults only the messages log.
void WriteSystem(const TTempTree& tree, const std::string& extraRules = "") {
  tree.Write("/etc/syslog.conf", ReadTestData("plugin/syslog.conf") + extraRules);
  for (const char* log : {"/var/log/syslog", "/var/log/auth.log", "/var/log/news.log",
                          "/var/log/cron", "/var/log/messages"}) {
    tree.Write(log, "Jan  5 14:03:27 host app: text\n");
  }
}

TEST(HvxhostMessageLogTest, ConfiguredLogsThenDefaultsAsMof) {
  TTempTree tree;
  WriteSystem(tree);
  const auto run = RunHost({"--root", tree.Path(), kMessageLogClass});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, ReadTestData("plugin/message_logs.mof"));
  EXPECT_EQ(run.err, "");
}

TEST(HvxhostMessageLogTest, JsonLinesParseAndKeepTheOrder) {
  TTempTree tree;
  // A log whose name is not valid UTF-8 still gives valid JSON.
  WriteSystem(tree, "user.*\t/var/log/caf\xe9.log\n");
  tree.Write("/var/log/caf\xe9.log", "x\n");
  const auto run = RunHost({"--root", tree.Path(), "--format", "json", kMessageLogClass});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const std::vector<std::string> expected = {"/var/log/syslog",
                                             "/var/log/auth.log",
                                             "/var/log/news.log",
                                             "/var/log/cron",
                                             "/var/log/caf\xef\xbf\xbd.log",
                                             "/var/log/messages"};
  const auto lines = SplitLines(run.out);
  ASSERT_EQ(lines.size(), expected.size()) << run.out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const auto object = nlohmann::json::parse(lines[i]);
    EXPECT_EQ(object.at("class"), kMessageLogClass);
    const auto& properties = object.at("properties");
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties.begin().key(), "CreationClassName");
    EXPECT_EQ(properties.at("CreationClassName"), kMessageLogClass);
    EXPECT_EQ(properties.at("Name"), expected[i]);
  }
  EXPECT_EQ(nlohmann::json::parse(lines[0]).at("path"),
            "root/cimv2:QORXA_LinuxMessageLog.CreationClassName=\"QORXA_LinuxMessageLog\","
            "Name=\"/var/log/syslog\"");
}

TEST(HvxhostMessageLogTest, MissingConfigurationGivesNoInstance) {
  TTempTree tree;
  tree.Write("/var/log/messages", "x\n");
  const auto debug = RunHost({"--root", tree.Path(), "--log-level", "debug", kMessageLogClass});
  EXPECT_EQ(debug.exitCode, 0) << debug.err;
  EXPECT_EQ(debug.out, "");
  const auto lines = SplitLines(debug.err);
  const std::vector<std::string> collector = {
      "debug: TEventLogCallbacks::GetData - Received request for class QORXA_LinuxMessageLog.",
      "debug: Entering TEventLog::GetLogInfo routine", "status: Log configuration file empty",
      "debug: Exiting TEventLog::GetCIMInstances routine",
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message split over two lines.
      "debug: TEventLogCallbacks::retrieveDataForClass - No instances of the requested class "
      "were created.",
      "debug: TEventLogCallbacks::GetData - Normal exit from plugin."};
  const auto first = std::find(lines.begin(), lines.end(), collector[0]);
  ASSERT_NE(first, lines.end()) << debug.err;
  ASSERT_GE(static_cast<std::size_t>(lines.end() - first), collector.size()) << debug.err;
  EXPECT_EQ(std::vector<std::string>(first, first + collector.size()), collector);

  // At the default level the host shows neither the collector's status nor the debug trace.
  const auto quiet = RunHost({"--root", tree.Path(), kMessageLogClass});
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
}

}  // namespace
