// Logs written by the real syslog-ng under the configuration that Debian ships with it, read
// back through hvxhost. The tree holds that configuration unchanged as
// etc/syslog-ng/syslog-ng.conf, which the collector reads; the daemon runs on a copy whose
// paths lie below the tree and whose system source is a socket of the tree. logger sends
// messages of every facility at six levels, and once the daemon has stopped, the logs that
// the collector names must be exactly the files that the daemon wrote, and every line of each
// must come back as one record of that log with the line's own host name, source, message and
// time stamp. The daemon, logger and hvxhost run under one fixed zone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "daemonkit.h"
#include "hostkit.h"
#include "suitehelpers.h"

namespace {

using daemonkit::DmtfOfTraditional;
using daemonkit::kDaemonOffsetMinutes;
using daemonkit::kDaemonZone;
using daemonkit::ReadFile;
using daemonkit::ShortHostName;
using daemonkit::TDaemon;
using daemonkit::TDaemonFiles;
using hvxkit::kMessageLogClass;
using hvxkit::kRecordClass;
using hvxkit::RunHost;
using hvxkit::SplitLines;
using hvxkit::TRunResult;
using hvxkit::TTempTree;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

constexpr auto kPatience = 10s;  // for the last message to arrive

const Strings kFacilities = {"auth",   "authpriv", "cron",   "daemon", "lpr",    "mail",
                             "news",   "user",     "uucp",   "syslog", "local0", "local1",
                             "local2", "local3",   "local4", "local5", "local6", "local7"};
const Strings kLevels = {"debug", "info", "notice", "warning", "err", "crit"};

// Replaces every `from` in `text` by `to`; false when there was none.
bool ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  bool found = false;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
    found = true;
  }
  return found;
}

// The daemon's copy of the shipped configuration: the logs, the included directory and the
// terminals, console and pipe below `tree`, the system source (the machine's /dev/log and
// kernel messages) a socket of the tree, and no scl.conf, which only defines the system source
// and the console destination that are replaced. Empty, with a failure added, when the shipped
// text lacks a piece that is to be replaced: the daemon must never write outside the tree.
std::string DaemonConfig(std::string text, const std::string& tree) {
  const std::vector<std::pair<std::string, std::string>> replacements = {
      {"@include \"scl.conf\"", ""},
      {"system();", "unix-dgram(\"" + tree + "/dev/log\");"},
      {"getvirtconsole();", "file(\"" + tree + "/dev/console-all\");"},
      {"pipe(\"/dev/xconsole\");", "file(\"" + tree + "/dev/xconsole\");"},
      {"usertty(\"root\");", "file(\"" + tree + "/dev/tty-root\");"},
      {"\"/var/log/", "\"" + tree + "/var/log/"},
      {"@include \"/etc/syslog-ng/conf.d/", "@include \"" + tree + "/etc/syslog-ng/conf.d/"},
  };
  for (const auto& [from, to] : replacements) {
    if (!ReplaceAll(text, from, to)) {
      ADD_FAILURE() << "the shipped syslog-ng.conf holds no " << from << ":\n" << text;
      return "";
    }
  }
  return text;
}

// The regular files below the tree's var/log, as the collector names them.
std::set<std::string> WrittenLogs(const TTempTree& tree) {
  std::set<std::string> logs;
  const std::filesystem::path root = tree.Abs("var/log");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      logs.insert("/var/log/" + entry.path().lexically_relative(root).string());
  }
  return logs;
}

class SyslogNgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string skipReason;
    m_files = daemonkit::FetchDaemon("syslog-ng-core", "usr/sbin/syslog-ng", "libaffile.so",
                                     "--version", &skipReason);
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
  }

  std::optional<TDaemonFiles> m_files;
};

TEST_F(SyslogNgTest, TheShippedConfigurationNamesTheLogsTheDaemonWritesAndEveryLineIsARecord) {
  ASSERT_TRUE(m_files.has_value());
  const std::string shipped = ReadFile(m_files->root + "/etc/syslog-ng/syslog-ng.conf");
  ASSERT_NE(shipped, "") << "the package ships no etc/syslog-ng/syslog-ng.conf";
  const TTempTree tree;
  tree.Write("etc/syslog-ng/syslog-ng.conf", shipped);
  tree.MakeDir("etc/syslog-ng/conf.d");
  tree.MakeDir("dev");
  tree.MakeDir("run");
  // The news logs lie in a directory of their own, which the daemon does not make.
  tree.MakeDir("var/log/news");
  const std::string config = DaemonConfig(shipped, tree.Path());
  ASSERT_NE(config, "");
  tree.Write("daemon/syslog-ng.conf", config);
  const std::string socket = tree.Abs("dev/log");

  {
    TDaemon daemon(*m_files,
                   {"-F", "--no-caps", "-f", tree.Abs("daemon/syslog-ng.conf"), "-R",
                    tree.Abs("run/syslog-ng.persist"), "-p", tree.Abs("run/syslog-ng.pid"), "-c",
                    tree.Abs("run/syslog-ng.ctl"), "--module-path=" + m_files->modules},
                   kDaemonZone, tree.Abs("daemon/output"));
    ASSERT_EQ(daemon.SpawnError(), "");
    ASSERT_EQ(daemon.WaitForSocket(socket), "");

    // logger stamps each message in its own zone, and the daemon keeps the stamp.
    const auto send = [&](const std::string& priority, const std::string& tag,
                          const std::string& text) {
      const TRunResult logged = hvxkit::Run(
          "logger", {"-u", socket, "-p", priority, "-t", tag, "--", text}, {{"TZ", kDaemonZone}});
      ASSERT_EQ(logged.exitCode, 0) << "logger -p " << priority << ": " << logged.err;
    };
    for (const std::string& facility : kFacilities) {
      for (const std::string& level : kLevels) {
        std::string priority = facility;
        priority.append(".").append(level);
        std::string text = level;
        text.append(" from ").append(facility).append(": a/b c");
        send(priority, "t-" + facility, text);
      }
    }
    // The daemon reads its socket in order: once the last message is written, every earlier
    // one has reached the daemon, which writes them all before it exits.
    const std::string last = tree.Abs("var/log/user.log");
    send("user.info", "last", "the last message");
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (ReadFile(last).find(" last: the last message\n") == std::string::npos) {
      ASSERT_TRUE(daemon.Running()) << "syslog-ng ended early:\n" << daemon.Output();
      ASSERT_LT(std::chrono::steady_clock::now(), deadline)
          << "the last message did not reach " << last << " within 10 s; syslog-ng said:\n"
          << daemon.Output();
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(daemon.StopCleanly(), "");
  }

  const std::set<std::string> written = WrittenLogs(tree);
  ASSERT_GE(written.size(), 10u) << "the daemon wrote too few logs to tell anything";
  const TRunResult run = RunHost({"--root", tree.Path(), "--format", "json"},
                                 {{"HVX_EVENTLOG_MAX", "1000"}, {"TZ", kDaemonZone}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::set<std::string> named;
  std::map<std::string, std::vector<nlohmann::json>> recordsOf;
  for (const std::string& line : SplitLines(run.out)) {
    const nlohmann::json object = nlohmann::json::parse(line);
    const nlohmann::json& properties = object.at("properties");
    if (object.at("class") == kMessageLogClass) named.insert(properties.at("Name"));
    if (object.at("class") == kRecordClass)
      recordsOf[properties.at("LogName")].push_back(properties);
  }
  EXPECT_EQ(named, written) << "the logs that the collector names and those the daemon wrote";

  const std::string host = ShortHostName();
  for (const std::string& log : written) {
    SCOPED_TRACE(log);
    const std::string text = ReadFile(tree.Abs(log.substr(1)));
    const Strings lines = SplitLines(text);
    const std::vector<nlohmann::json>& records = recordsOf[log];
    ASSERT_EQ(records.size(), lines.size()) << "one record per line of:\n" << text;
    // Records come newest first: record i is the line i places from the end.
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::string& line = lines[lines.size() - 1 - i];
      const nlohmann::json& record = records[i];
      SCOPED_TRACE("line: " + line + "\nrecord: " + record.dump());
      const std::size_t stampEnd = std::string("Dec 25 06:04:02").size();
      ASSERT_LT(stampEnd, line.size());
      const std::string expected =
          DmtfOfTraditional(line.substr(0, stampEnd), kDaemonOffsetMinutes);
      ASSERT_NE(expected, "") << "syslog-ng wrote a stamp of another shape";
      EXPECT_EQ(record.at("MessageTimestamp"), expected);
      EXPECT_EQ(record.at("HostName"), host);
      const std::string rest = record.at("HostName").get<std::string>() + " " +
                               record.at("Source").get<std::string>() + ": " +
                               record.at("Message").get<std::string>();
      EXPECT_EQ(line.substr(stampEnd + 1), rest);
    }
  }
}

}  // namespace
