// Logs written by the real syslog-ng under the configuration that Debian ships with it, read
// back through hvxhost. The tree holds that configuration unchanged as
// etc/syslog-ng/syslog-ng.conf, which the collector reads; the daemon runs on a copy whose
// paths lie below the tree and whose system source is a socket of the tree. logger sends
// messages of every facility at six levels, and once the daemon has stopped, the logs that
// the collector names must be exactly the files that the daemon wrote, and every line of each
// must come back as one record of that log with the line's own host name, source, message and
// time stamp. The daemon, logger and hvxhost run under one fixed zone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "daemonkit.h"
#include "hostkit.h"
#include "suitehelpers.h"

namespace {

using daemonkit::TDaemonFiles;
using hvxkit::TTempTree;

// The daemon's copy of the shipped configuration: the logs, the included directory and the
// terminals, console and pipe below `tree`, the system source (the machine's /dev/log and
// kernel messages) a socket of the tree, and no scl.conf, which only defines the system source
// and the console destination that are replaced. The daemon must never write outside the
// tree, so a shipped text that lacks one of these pieces gives "" and a failure.
std::string DaemonConfig(const std::string& shipped, const std::string& tree) {
  return daemonkit::ReplaceEach(
      shipped,
      {
          {"@include \"scl.conf\"", ""},
          {"system();", "unix-dgram(\"" + tree + "/dev/log\");"},
          {"getvirtconsole();", "file(\"" + tree + "/dev/console-all\");"},
          {"pipe(\"/dev/xconsole\");", "file(\"" + tree + "/dev/xconsole\");"},
          {"usertty(\"root\");", "file(\"" + tree + "/dev/tty-root\");"},
          {"\"/var/log/", "\"" + tree + "/var/log/"},
          {"@include \"/etc/syslog-ng/conf.d/", "@include \"" + tree + "/etc/syslog-ng/conf.d/"},
      });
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
  const std::string shipped = daemonkit::ReadFile(m_files->root + "/etc/syslog-ng/syslog-ng.conf");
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
  daemonkit::ExpectEveryPriorityReadBack(
      *m_files,
      {"-F", "--no-caps", "-f", tree.Abs("daemon/syslog-ng.conf"), "-R",
       tree.Abs("run/syslog-ng.persist"), "-p", tree.Abs("run/syslog-ng.pid"), "-c",
       tree.Abs("run/syslog-ng.ctl"), "--module-path=" + m_files->modules},
      tree, 10, daemonkit::EStampShape::eTraditional);
}

}  // namespace
