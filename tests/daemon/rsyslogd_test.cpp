// Logs written by the real syslog daemon, read back through hvxhost. rsyslogd (Debian's
// package, unpacked into the build tree by fetch-daemon) runs in the foreground on a socket
// of its own in a temporary tree, logger sends it a few messages, and once the daemon has
// stopped, hvxhost reads the file it wrote: every line must come back as one record with the
// line's own host name, source, message and time stamp. The daemon and hvxhost run under
// fixed time zones, so the expected stamps do not depend on the machine's zone or the day.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "daemonkit.h"
#include "hostkit.h"
#include "suitehelpers.h"

namespace {

using daemonkit::ExpectRecordsOfLines;
using daemonkit::kDaemonZone;
using daemonkit::TDaemon;
using daemonkit::TDaemonFiles;
using hvxkit::kRecordClass;
using hvxkit::ReadFile;
using hvxkit::RunHost;
using hvxkit::SplitLines;
using hvxkit::TRunResult;
using hvxkit::TTempTree;
using Strings = std::vector<std::string>;

enum class EFileFormat {
  eDefault,      // rsyslogd's own default: RFC 3339 stamps with microseconds and offset
  eTraditional,  // RSYSLOG_TraditionalFileFormat: "Dec 25 06:04:02", no year, no fraction
};

// The unpacked daemon, fetched on first use. Skips the test (and says why) when the packages
// cannot be fetched here; fails it on every other fault of the script.
std::optional<TDaemonFiles> FetchRsyslogd(std::string* skipReason) {
  return daemonkit::FetchDaemon("rsyslog", "usr/sbin/rsyslogd", "imuxsock.so", "-v", skipReason);
}

// rsyslogd's configuration with every path below `prefix`: the temporary tree for the daemon,
// "" for the copy that the collector reads inside that tree. The daemon's own messages (start,
// stop) go to the same log instead of the machine's syslog socket.
std::string DaemonConfig(const std::string& prefix, EFileFormat format) {
  std::string config = "global(processInternalMessages=\"on\" workDirectory=\"" + prefix +
                       "/var/spool/rsyslog\")\n"
                       "module(load=\"imuxsock\" SysSock.Use=\"off\")\n"
                       "input(type=\"imuxsock\" Socket=\"" +
                       prefix + "/dev/log\" CreatePath=\"on\")\n";
  if (format == EFileFormat::eTraditional)
    config += "$ActionFileDefaultTemplate RSYSLOG_TraditionalFileFormat\n";
  config += "*.* " + prefix + "/var/log/messages\n";
  return config;
}

// One message as logger sends it.
struct TSent {
  std::string tag;
  std::string pid;  // "" for none
  std::string text;
  std::string Source() const { return pid.empty() ? tag : tag + "[" + pid + "]"; }
};

// Distinct tags and texts: one with a pid, colons and a slash in a text, a UTF-8 letter.
const std::vector<TSent> kSent = {
    {"backupd", "4242", "snapshot of /srv/data finished: 3 files, 12 MiB"},
    {"cron-watch", "", "job nightly-report took 42 s"},
    {"sshd-probe", "", "Accepted publickey for deploy from 192.0.2.7 port 50522"},
    {"greeter", "", "caf\xc3\xa9 cr\xc3\xa8me is ready"},
    {"disk.health", "", "sda: temperature 38 C, reallocated sectors 0"},
};

// Which file of the tree holds the rules that name the log for the collector.
enum class ERules {
  eSyslogConf,   // etc/syslog.conf with the rule alone, as a classic syslog.conf has it
  eRsyslogConf,  // etc/rsyslog.conf, the daemon's whole configuration, and no syslog.conf
};

class RsyslogdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string skipReason;
    m_files = FetchRsyslogd(&skipReason);
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
  }

  // Runs the daemon writing `format`, sends kSent, stops it, and checks hvxhost's records of
  // the log against its lines.
  void CheckDaemonLog(EFileFormat format, ERules rules) {
    ASSERT_TRUE(m_files.has_value());
    const TTempTree tree;
    tree.MakeDir("var/spool/rsyslog");
    tree.MakeDir("var/log");
    tree.MakeDir("run");
    tree.Write("daemon/rsyslogd.conf", DaemonConfig(tree.Path(), format));
    if (rules == ERules::eSyslogConf) {
      tree.Write("etc/syslog.conf", "*.* /var/log/messages\n");
    } else {
      tree.Write("etc/rsyslog.conf", DaemonConfig("", format));
    }
    const std::string socket = tree.Abs("dev/log");
    const std::string log = tree.Abs("var/log/messages");

    std::string text;
    {
      TDaemon daemon(*m_files,
                     {"-n", "-f", tree.Abs("daemon/rsyslogd.conf"), "-i",
                      tree.Abs("run/rsyslogd.pid"), "-M", m_files->modules},
                     kDaemonZone, tree.Abs("daemon/output"));
      ASSERT_EQ(daemon.SpawnError(), "");
      ASSERT_EQ(daemon.WaitForSocket(socket), "");

      for (const TSent& sent : kSent) {
        Strings arguments = {"-u", socket, "-t", sent.tag};
        if (!sent.pid.empty()) arguments.push_back("--id=" + sent.pid);
        arguments.push_back("--");
        arguments.push_back(sent.text);
        const TRunResult logged = hvxkit::Run("logger", arguments);
        ASSERT_EQ(logged.exitCode, 0) << "logger -t " << sent.tag << ": " << logged.err;
      }

      const auto allWritten = [&] {
        text = ReadFile(log);
        for (const TSent& sent : kSent) {
          if (text.find(" " + sent.Source() + ": " + sent.text + "\n") == std::string::npos)
            return false;
        }
        return true;
      };
      ASSERT_EQ(daemon.WaitUntil(allWritten, "every message in " + log), "") << log << " holds:\n"
                                                                             << text;

      ASSERT_EQ(daemon.StopCleanly(), "");
      EXPECT_EQ(daemon.Output(), "") << "rsyslogd wrote to its standard output or error";
    }
    text = ReadFile(log);  // with the daemon's own last lines

    // rsyslogd runs under kDaemonZone. hvxhost reads RFC 3339 stamps with their own offset,
    // so it runs under UTC there to show that; a traditional stamp has no offset and is read
    // in hvxhost's zone, which must then be the daemon's.
    const std::string hostZone = format == EFileFormat::eDefault ? "UTC0" : kDaemonZone;
    const TRunResult run = RunHost({"--root", tree.Path(), "--format", "json", kRecordClass},
                                   {{"HVX_EVENTLOG_MAX", "100"}, {"TZ", hostZone}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<nlohmann::json> records;
    for (const std::string& line : SplitLines(run.out)) {
      const nlohmann::json object = nlohmann::json::parse(line);
      if (object.at("class") == kRecordClass) records.push_back(object.at("properties"));
    }

    ExpectRecordsOfLines(records, text,
                         format == EFileFormat::eDefault ? daemonkit::EStampShape::eRfc3339
                                                         : daemonkit::EStampShape::eTraditional);
    std::map<std::string, std::vector<nlohmann::json>> bySource;
    for (const nlohmann::json& record : records) {
      EXPECT_EQ(record.at("LogName"), "/var/log/messages");
      bySource[record.at("Source")].push_back(record);
    }
    for (const TSent& sent : kSent) {
      SCOPED_TRACE(sent.Source());
      ASSERT_EQ(bySource[sent.Source()].size(), 1u) << "one record with this source";
      EXPECT_EQ(bySource[sent.Source()].front().at("Message"), sent.text);
    }
    // The daemon's own start line (quotes, brackets and a URL in its message) is read too.
    bool started = false;
    for (const nlohmann::json& record : bySource["rsyslogd"]) {
      const std::string message = record.at("Message");
      started =
          started || (message.rfind("[origin software=\"rsyslogd\"", 0) == 0 &&
                      message.size() > 7 && message.compare(message.size() - 7, 7, "] start") == 0);
    }
    EXPECT_TRUE(started) << "no record of rsyslogd's start line in:\n" << text;
  }

  std::optional<TDaemonFiles> m_files;
};

TEST_F(RsyslogdTest, DefaultFormatRecordsKeepTheirStampsOwnOffsetAndMicroseconds) {
  CheckDaemonLog(EFileFormat::eDefault, ERules::eSyslogConf);
}

TEST_F(RsyslogdTest, TraditionalFormatRecordsAreReadInTheDaemonsZone) {
  CheckDaemonLog(EFileFormat::eTraditional, ERules::eSyslogConf);
}

// A machine whose syslog daemon is rsyslogd has its rules in /etc/rsyslog.conf and often no
// /etc/syslog.conf at all: the collector falls back on rsyslog.conf then. Here the tree holds
// the daemon's own configuration (module and input statements, the legacy rule naming the
// log) as etc/rsyslog.conf.
TEST_F(RsyslogdTest, RulesFromRsyslogConfWhenThereIsNoSyslogConf) {
  CheckDaemonLog(EFileFormat::eDefault, ERules::eRsyslogConf);
}

// Rules in the shapes that packages install into /etc/rsyslog.d, each for messages that
// SendEveryPriority sends: a program filter with a path, a property filter with an
// asynchronous path, an action statement, and a selector that keeps a facility below err.
const char kPackageRules[] =
    "if $programname == 't-local3' then /var/log/app/by-program.log\n"
    ":programname, isequal, \"t-local4\" -/var/log/app/by-property.log\n"
    "local5.* action(type=\"omfile\" file=\"/var/log/app/by-action.log\")\n"
    "local6.info;local6.!err /var/log/app/below-err.log\n";

// rsyslogd under the configuration that Debian ships with it, which the tree holds unchanged
// as etc/rsyslog.conf for the collector; the daemon runs on a copy whose paths lie below the
// tree, whose socket is the tree's, without the kernel's log, and whose emergency messages go
// to a file of the tree instead of every user's terminal. Messages of every facility at six
// levels; the logs that the collector names must be exactly the files that the daemon wrote,
// and every line of each must come back as one record of that log.
TEST_F(RsyslogdTest, TheShippedConfigurationNamesTheLogsTheDaemonWritesAndEveryLineIsARecord) {
  ASSERT_TRUE(m_files.has_value());
  const std::string shipped = ReadFile(m_files->root + "/etc/rsyslog.conf");
  ASSERT_NE(shipped, "") << "the package ships no etc/rsyslog.conf";
  const TTempTree tree;
  tree.Write("etc/rsyslog.conf", shipped);
  // A file as packages drop them into /etc/rsyslog.d: the daemon reads a copy with its paths
  // moved into the tree from the tree's daemon/rsyslog.d.
  tree.Write("etc/rsyslog.d/50-packages.conf", kPackageRules);
  const std::string packages =
      daemonkit::ReplaceEach(kPackageRules, {{"/var/log/", tree.Abs("var/log/")}});
  ASSERT_TRUE(daemonkit::PathsOnlyBelow(packages, tree.Path()));
  tree.Write("daemon/rsyslog.d/50-packages.conf", packages);
  tree.MakeDir("var/spool/rsyslog");
  tree.MakeDir("var/log");
  tree.MakeDir("dev");
  tree.MakeDir("run");
  const std::string socket = tree.Abs("dev/log");
  const std::string moved = daemonkit::ReplaceEach(
      shipped,
      {
          {"module(load=\"imuxsock\")",
           "module(load=\"imuxsock\" SysSock.Use=\"off\")\ninput(type=\"imuxsock\" "
           "Socket=\"" +
               socket + "\")"},
          {"module(load=\"imklog\")", ""},
          {"$WorkDirectory /var/spool/rsyslog", "$WorkDirectory " + tree.Abs("var/spool/rsyslog")},
          {"$IncludeConfig /etc/rsyslog.d/", "$IncludeConfig " + tree.Abs("daemon/rsyslog.d/")},
          {"/var/log/", tree.Abs("var/log/")},
          {":omusrmsg:*", tree.Abs("dev/emergency")},
      });
  ASSERT_NE(moved, "");
  ASSERT_TRUE(daemonkit::PathsOnlyBelow(moved, tree.Path()));
  // The daemon's own messages go through its rules, not to the machine's log socket.
  tree.Write("daemon/rsyslogd.conf", "global(processInternalMessages=\"on\")\n" + moved);
  daemonkit::ExpectEveryPriorityReadBack(*m_files,
                                         {"-n", "-f", tree.Abs("daemon/rsyslogd.conf"), "-i",
                                          tree.Abs("run/rsyslogd.pid"), "-M", m_files->modules},
                                         tree, 9, daemonkit::EStampShape::eRfc3339);
}

}  // namespace
