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
      shipped, {
                   {"@include \"scl.conf\"", ""},
                   {"system();", "unix-dgram(\"" + tree + "/dev/log\");"},
                   {"getvirtconsole();", "file(\"" + tree + "/dev/console-all\");"},
                   {"pipe(\"/dev/xconsole\");", "file(\"" + tree + "/dev/xconsole\");"},
                   {"usertty(\"root\");", "file(\"" + tree + "/dev/tty-root\");"},
                   {"\"/var/log/", "\"" + tree + "/var/log/"},
                   {"@include \"/etc/syslog-ng/conf.d/", "@include \"" + tree + "/daemon/conf.d/"},
               });
}

// Statements in the shape that packages install into /etc/syslog-ng/conf.d, for messages
// that SendEveryPriority sends: a destination that makes its directory, and one given inline
// in the log statement, with single quotes.
const char kPackageRules[] =
    "destination d_app { file(\"/var/log/app/program.log\" create-dirs(yes)); };\n"
    "filter f_app { program(\"t-local3\"); };\n"
    "log { source(s_src); filter(f_app); destination(d_app); };\n"
    "log { source(s_src); filter(f_ppp);\n"
    "      destination { file('/var/log/app/inline.log' create-dirs(yes)); }; };\n";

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
  const std::string shipped = hvxkit::ReadFile(m_files->root + "/etc/syslog-ng/syslog-ng.conf");
  ASSERT_NE(shipped, "") << "the package ships no etc/syslog-ng/syslog-ng.conf";
  const TTempTree tree;
  tree.Write("etc/syslog-ng/syslog-ng.conf", shipped);
  // A file as packages drop them into /etc/syslog-ng/conf.d: the daemon reads a copy with its
  // paths moved into the tree from the tree's daemon/conf.d.
  tree.Write("etc/syslog-ng/conf.d/50-packages.conf", kPackageRules);
  const std::string packages = daemonkit::ReplaceEach(
      kPackageRules,
      {{"\"/var/log/", "\"" + tree.Abs("var/log/")}, {"'/var/log/", "'" + tree.Abs("var/log/")}});
  ASSERT_TRUE(daemonkit::PathsOnlyBelow(packages, tree.Path()));
  tree.Write("daemon/conf.d/50-packages.conf", packages);
  tree.MakeDir("dev");
  tree.MakeDir("run");
  // The news logs lie in a directory of their own, which the daemon does not make.
  tree.MakeDir("var/log/news");
  const std::string config = DaemonConfig(shipped, tree.Path());
  ASSERT_NE(config, "");
  ASSERT_TRUE(daemonkit::PathsOnlyBelow(config, tree.Path()));
  tree.Write("daemon/syslog-ng.conf", config);
  daemonkit::ExpectEveryPriorityReadBack(
      *m_files,
      {"-F", "--no-caps", "-f", tree.Abs("daemon/syslog-ng.conf"), "-R",
       tree.Abs("run/syslog-ng.persist"), "-p", tree.Abs("run/syslog-ng.pid"), "-c",
       tree.Abs("run/syslog-ng.ctl"), "--module-path=" + m_files->modules},
      tree, 16, daemonkit::EStampShape::eTraditional);
}

}  // namespace
