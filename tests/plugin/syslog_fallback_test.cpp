// Where the collector finds its rules when /etc/syslog.conf gives none: /etc/rsyslog.conf, then
// /etc/syslog-ng/syslog-ng.conf, each with its includes followed through the host.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hostkit.h"
#include "suitehelpers.h"
#include "teventlog.h"

namespace {

using hvxkit::kMessageLogClass;
using hvxkit::THostKit;
using hvxkit::TTempTree;
using NQORHVX20::ILogger;
using Strings = std::vector<std::string>;
using TFiles = std::map<std::string, std::string>;  // path below the tree -> text

// The message logs that one request for the message-log class lists over a tree.
Strings MessageLogs(THostKit& kit, const TFiles& files) {
  // Goes through GetLogInfo, which picks the configuration itself, where the tests of the classic
  // rules pass the text in. The kit comes from the caller, who can set up failures beforehand and
  // read the messages afterwards.
  TTempTree tree;
  for (const auto& [path, text] : files) tree.Write(path, text);
  kit.SetRoot(tree.Path());
  TEventLog collector(kit.Class(kMessageLogClass), kit.Provider());
  Strings names;
  for (const NQORHVX20::PropertyMap& log : collector.GetLogInfo()) {
    // at() throws if a log has no Name, so a missing property fails the test instead of passing as
    // an empty string.
    names.push_back(log.at("Name").ToString());
  }
  // The tree disappears on return while the caller's kit lives on, so the root is put back first.
  kit.SetRoot("/");
  return names;
}

struct TFallbackCase {
  const char* name;
  // The map sorts by path and keeps no writing order, so the order of the results must come from
  // the configuration and not from the order of the entries here.
  TFiles files;
  Strings expected;
};

TEST(SyslogFallbackTest, RulesComeFromTheFirstConfigurationWithText) {
  // Included text is read in place of the include line, with matching files in name order: first,
  // then 20-early (kern.log), then 50-default (auth.log), then last. README and .hidden.conf do
  // not match "*.conf". Files that include each other, or themselves, end without a loop because
  // each is read once. The logs are empty files, and an empty log is listed all the same.
  const TFallbackCase cases[] = {
      {"rsyslog.conf with an include, read where it stands",
       {{"etc/rsyslog.conf",
         "module(load=\"imuxsock\")\n*.* -/var/log/first\n"
         "$IncludeConfig /etc/rsyslog.d/*.conf\nmail.* /var/log/last\n"},
        {"etc/rsyslog.d/50-default.conf", "auth.* /var/log/auth.log\n"},
        {"etc/rsyslog.d/20-early.conf", "kern.* /var/log/kern.log\n"},
        {"etc/rsyslog.d/.hidden.conf", "*.* /var/log/hidden\n"},
        {"etc/rsyslog.d/README", "*.* /var/log/readme\n"},
        {"var/log/first", ""},
        {"var/log/kern.log", ""},
        {"var/log/auth.log", ""},
        {"var/log/last", ""},
        {"var/log/hidden", ""},
        {"var/log/readme", ""}},
       {"/var/log/first", "/var/log/kern.log", "/var/log/auth.log", "/var/log/last"}},
      {"an empty syslog.conf falls back",
       {{"etc/syslog.conf", ""},
        {"etc/rsyslog.conf", "*.* /var/log/syslog\n"},
        {"var/log/syslog", ""}},
       {"/var/log/syslog"}},
      {"a syslog.conf with text wins",
       {{"etc/syslog.conf", "*.* /var/log/classic\n"},
        {"etc/rsyslog.conf", "*.* /var/log/syslog\n"},
        {"var/log/classic", ""},
        {"var/log/syslog", ""}},
       {"/var/log/classic"}},
      {"syslog-ng after rsyslog, its includes relative to its directory",
       {{"etc/syslog-ng/syslog-ng.conf",
         "@include \"scl.conf\"\ndestination d_syslog { file(\"/var/log/syslog\"); };\n"
         "@include \"conf.d/*.conf\"\n"},
        {"etc/syslog-ng/conf.d/local.conf", "destination d_app { file(\"/var/log/app\"); };\n"},
        {"var/log/syslog", ""},
        {"var/log/app", ""}},
       {"/var/log/syslog", "/var/log/app"}},
      {"an include naming a directory takes its entries, one naming a file that file",
       {{"etc/rsyslog.conf", "include(file=\"/etc/rsyslog.d\")\n$IncludeConfig /etc/extra.conf\n"},
        {"etc/rsyslog.d/b", "*.* /var/log/b\n"},
        {"etc/rsyslog.d/a", "*.* /var/log/a\n"},
        {"etc/extra.conf", "*.* /var/log/extra\n"},
        {"var/log/a", ""},
        {"var/log/b", ""},
        {"var/log/extra", ""}},
       {"/var/log/a", "/var/log/b", "/var/log/extra"}},
      {"each file is read once, however often it is included",
       {{"etc/rsyslog.conf",
         "$IncludeConfig /etc/rsyslog.d/*.conf\n$IncludeConfig /etc/rsyslog.d/a.conf\n"},
        {"etc/rsyslog.d/a.conf",
         "*.* /var/log/a\n$IncludeConfig /etc/rsyslog.conf\n$IncludeConfig /etc/rsyslog.d/*\n"},
        {"var/log/a", ""}},
       {"/var/log/a"}},
      {"an include that names nothing is passed over",
       {{"etc/rsyslog.conf",
         "$IncludeConfig /etc/missing.d/*.conf\ninclude(file=\"/etc/none.conf\" "
         "mode=\"optional\")\n*.* /var/log/x\n"},
        {"var/log/x", ""}},
       {"/var/log/x"}},
  };
  for (const TFallbackCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new kit for each case keeps its messages and calls apart from those of the others.
    THostKit kit;
    EXPECT_EQ(MessageLogs(kit, c.files), c.expected);
  }
}

// A chain of includes, each file naming one log and including the next: logs are found down
// to the eighth level of nesting, and no further.
TEST(SyslogFallbackTest, IncludesNestEightDeep) {
  // The main file is level 0 and n.conf is level n.
  TFiles files = {{"etc/rsyslog.conf", "*.* /var/log/0\n$IncludeConfig /etc/inc/1.conf\n"},
                  {"var/log/0", ""}};
  // Levels 9 and 10 exist with their logs, so their absence from the result can come from the
  // depth limit alone. The include of 11.conf at the end names no file, but reading stops before
  // it.
  for (int level = 1; level <= 10; ++level) {
    const std::string n = std::to_string(level);
    files["etc/inc/" + n + ".conf"] =
        "*.* /var/log/" + n + "\n$IncludeConfig /etc/inc/" + std::to_string(level + 1) + ".conf\n";
    files["var/log/" + n] = "";
  }
  THostKit kit;
  Strings expected;
  // Nine logs are expected, 0 to 8: the main file's own and one for each of the eight levels.
  for (int level = 0; level <= 8; ++level) expected.push_back("/var/log/" + std::to_string(level));
  EXPECT_EQ(MessageLogs(kit, files), expected);
}

TEST(SyslogFallbackTest, AFailingIncludeCostsOnlyThatFile) {
  THostKit kit;
  // Set before the tree exists; the path is the one the collector asks for, without the temporary
  // root in front.
  kit.FailCall("TOSSpecific::CaptureFile", "/etc/rsyslog.d/b.conf", "no access");
  const Strings logs =
      MessageLogs(kit, {{"etc/rsyslog.conf", "$IncludeConfig /etc/rsyslog.d/*.conf\n"},
                        {"etc/rsyslog.d/a.conf", "*.* /var/log/a\n"},
                        {"etc/rsyslog.d/b.conf", "*.* /var/log/b\n"},
                        {"etc/rsyslog.d/c.conf", "*.* /var/log/c\n"},
                        {"var/log/a", ""},
                        {"var/log/b", ""},
                        {"var/log/c", ""}});
  // /var/log/b exists, so it is missing just because the file that names it could not be read;
  // c.conf after it is still followed.
  EXPECT_EQ(logs, (Strings{"/var/log/a", "/var/log/c"}));
  // The message joins the include's path and the host's own exception text, and is written at
  // status, not as an error.
  EXPECT_EQ(kit.Messages(ILogger::eStatus),
            Strings{"Reading syslog configuration file /etc/rsyslog.d/b.conf returned exception "
                    "no access"});
}

TEST(SyslogFallbackTest, NoConfigurationWithTextIsReported) {
  THostKit kit;
  // /var/log/messages exists and is a default, yet the result is empty: defaults are added once
  // some configuration has text. Here two are empty and the syslog-ng one does not exist.
  EXPECT_TRUE(
      MessageLogs(kit,
                  {{"etc/syslog.conf", ""}, {"etc/rsyslog.conf", ""}, {"var/log/messages", ""}})
          .empty());
  EXPECT_EQ(kit.Messages(ILogger::eStatus), Strings{"Log configuration file empty"});
}

// The defaults of the classic configuration apply whichever configuration named the logs.
TEST(SyslogFallbackTest, DefaultsFollowTheDaemonsLogs) {
  THostKit kit;
  // "/var/log//messages" is listed in its normal spelling and so counts as the default already
  // named. Then comes x, and secure is added last as the one remaining default that exists;
  // boot.log and cron are not in the tree.
  EXPECT_EQ(MessageLogs(kit, {{"etc/rsyslog.conf", "*.* /var/log//messages\n*.* /var/log/x\n"},
                              {"var/log/messages", ""},
                              {"var/log/secure", ""},
                              {"var/log/x", ""}}),
            (Strings{"/var/log/messages", "/var/log/x", "/var/log/secure"}));
}

}  // namespace
