// The event log collector serving the message-log class: the driver's messages and early
// ends, one instance per log file, and a host failure costing one instance only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hostkit.h"
#include "suitehelpers.h"
#include "teventlog.h"

namespace {

using hvxkit::kMessageLogClass;
using hvxkit::kRecordClass;
using hvxkit::THostKit;
using hvxkit::TTempTree;
using NQORHVX20::ILogger;
using Strings = std::vector<std::string>;

// Names come in the order of the commits, so comparing them with a list also checks the order in
// which the collector worked.
Strings CommittedNames(const THostKit& kit) {
  Strings names;
  for (const auto& instance : kit.Committed(kMessageLogClass)) {
    names.push_back(THostKit::Property(*instance, "Name"));
  }
  return names;
}

// A tree whose syslog configuration names three existing logs, and none of the defaults.
void WriteThreeLogs(const TTempTree& tree) {
  // The rules cover several forms a parser must take: a comment line, a blank or a tab before the
  // path, and a leading "-" on the path. The dash is syntax, not part of the name, so the second
  // log is reported as /var/log/b.
  tree.Write("/etc/syslog.conf",
             "# three logs\n*.info /var/log/a\nmail.* -/var/log/b\nauth.*\t/var/log/c\n");
  for (const char* log : {"/var/log/a", "/var/log/b", "/var/log/c"}) tree.Write(log, "x\n");
}

TEST(MessageLogTest, OneInstancePerLogFileInListOrder) {
  TTempTree tree;
  tree.Write("/etc/syslog.conf", "*.info /var/log/messages\nauthpriv.* /var/log/secure\n");
  tree.Write("/var/log/messages", "x\n");
  tree.Write("/var/log/secure", "x\n");
  THostKit kit;
  kit.SetRoot(tree.Path());
  TEventLog collector(kit.Class(kMessageLogClass), kit.Provider());

  // True means that logs were found and instances generated; the early ends tested further down
  // return false.
  EXPECT_TRUE(collector.GetCIMInstances(kMessageLogClass));

  const auto committed = kit.Committed(kMessageLogClass);
  ASSERT_EQ(committed.size(), 2u);
  using Properties = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(THostKit::Properties(*committed[0]),
            (Properties{{"CreationClassName", kMessageLogClass}, {"Name", "/var/log/messages"}}));
  EXPECT_EQ(THostKit::Properties(*committed[1]),
            (Properties{{"CreationClassName", kMessageLogClass}, {"Name", "/var/log/secure"}}));
  const std::string generating =
      "TLog::generateCIMInstance - Generating CIM instance for class QORXA_LinuxMessageLog.";
  // Both "generating" messages come after GetLogInfo has ended: the whole list of logs is gathered
  // before the first instance is made. The final message belongs to GetCIMInstances and is also
  // written on its early ends.
  EXPECT_EQ(kit.Messages(), (Strings{"Entering TEventLog::GetLogInfo routine",
                                     "Entering TEventLog::GetLogEntryInfo routine",
                                     "Exiting TEventLog::GetLogEntryInfo routine",
                                     "Exiting TEventLog::GetLogInfo routine", generating,
                                     generating, "Exiting TEventLog::GetCIMInstances routine"}));
}

// A log that the configuration names on several lines, spelled more than one way, is one
// log: one message-log instance, and each of its lines one record.
TEST(MessageLogTest, ALogNamedTwiceIsReportedOnce) {
  TTempTree tree;
  // The first two rules repeat one spelling; the third adds a doubled slash and a trailing one.
  // All three have to be reduced to /var/log/messages before they are compared, or the log would
  // be listed twice.
  tree.Write("/etc/syslog.conf",
             "kern.* /var/log/messages\n*.info /var/log/messages\nauth.* /var/log//messages/\n");
  tree.Write("/var/log/messages",
             "Jan  5 14:03:27 web01 kernel: first\nJan  5 14:03:28 web01 kernel: second\n");
  THostKit kit;
  kit.SetRoot(tree.Path());
  TEventLog logs(kit.Class(kMessageLogClass), kit.Provider());
  ASSERT_TRUE(logs.GetCIMInstances(kMessageLogClass));
  EXPECT_EQ(CommittedNames(kit), (Strings{"/var/log/messages"}));

  // Sharing the host with the first collector does no harm here, since committed instances are
  // looked up by class.
  TEventLog records(kit.Class(kRecordClass), kit.Provider());
  ASSERT_TRUE(records.GetCIMInstances(kRecordClass));
  Strings messages;
  for (const auto& instance : kit.Committed(kRecordClass)) {
    EXPECT_EQ(THostKit::Property(*instance, "LogName"), "/var/log/messages");
    messages.push_back(THostKit::Property(*instance, "Message"));
  }
  // The last line of the log comes first. Two records, not four or six, show that the file was
  // read once although three rules name it.
  EXPECT_EQ(messages, (Strings{"second", "first"}));
}

TEST(MessageLogTest, NoUsableConfigurationGeneratesNothing) {
  const struct {
    const char* name;
    // Tells an absent file from an empty one. Both must end with the same messages, and `config`
    // is not used when this is false.
    bool writeConfig;
    std::string config;
    Strings messages;
  } cases[] = {
      {"no configuration file",
       false,
       "",
       {"Entering TEventLog::GetLogInfo routine", "Log configuration file empty",
        "Exiting TEventLog::GetCIMInstances routine"}},
      {"empty configuration file",
       true,
       "",
       {"Entering TEventLog::GetLogInfo routine", "Log configuration file empty",
        "Exiting TEventLog::GetCIMInstances routine"}},
      {"no existing log",
       true,
       "*.* /var/log/missing\n",
       {"Entering TEventLog::GetLogInfo routine", "Entering TEventLog::GetLogEntryInfo routine",
        "Exiting TEventLog::GetLogEntryInfo routine", "No log filenames found",
        "Exiting TEventLog::GetCIMInstances routine"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempTree tree;
    // The directory exists in all cases, so the first one lacks nothing but the file itself.
    tree.MakeDir("/etc");
    if (c.writeConfig) tree.Write("/etc/syslog.conf", c.config);
    THostKit kit;
    kit.SetRoot(tree.Path());
    TEventLog collector(kit.Class(kMessageLogClass), kit.Provider());
    EXPECT_FALSE(collector.GetCIMInstances(kMessageLogClass));
    EXPECT_EQ(kit.Messages(), c.messages);
    // Stronger than finding nothing committed: no instance may even be created when there is no
    // log to report.
    EXPECT_EQ(kit.CountCalls("ICIMClass::CreateInstance"), 0u);
  }
}

TEST(MessageLogTest, HostFailureReadingTheConfigurationIsSilent) {
  TTempTree tree;
  WriteThreeLogs(tree);
  THostKit kit;
  kit.SetRoot(tree.Path());
  kit.FailCall("TOSSpecific::CaptureFile", "/etc/syslog.conf", "read error");
  TEventLog collector(kit.Class(kMessageLogClass), kit.Provider());
  EXPECT_FALSE(collector.GetCIMInstances(kMessageLogClass));
  // A failed read differs from an empty file: "Log configuration file empty" is missing, and the
  // host's "read error" does not show up either. The exit message is still written, so the
  // exception does not escape GetCIMInstances.
  EXPECT_EQ(kit.Messages(), (Strings{"Entering TEventLog::GetLogInfo routine",
                                     "Exiting TEventLog::GetCIMInstances routine"}));
  EXPECT_TRUE(kit.Committed(kMessageLogClass).empty());
}

TEST(MessageLogTest, UnservedClassNameReadsNothing) {
  for (const std::string className : {"qorxa_linuxmessagelog", "QORXA_LinuxMessageLogs", ""}) {
    SCOPED_TRACE(className);
    THostKit kit;
    TEventLog collector(kit.Class(kMessageLogClass), kit.Provider());
    EXPECT_FALSE(collector.GetCIMInstances(className));
    EXPECT_EQ(kit.Messages(), (Strings{"Exiting TEventLog::GetCIMInstances routine"}));
    // The class name is judged before any work: not one host call is recorded, so neither the
    // configuration nor a log is touched.
    EXPECT_TRUE(kit.Calls().empty());
  }
}

TEST(MessageLogTest, HostFailureGeneratingOneInstanceCostsOnlyThatOne) {
  // Find the second commit's call number in an undisturbed run, then fail exactly that call.
  std::size_t secondCommit = 0;
  {
    TTempTree tree;
    WriteThreeLogs(tree);
    THostKit kit;
    kit.SetRoot(tree.Path());
    TEventLog collector(kit.Class(kMessageLogClass), kit.Provider());
    ASSERT_TRUE(collector.GetCIMInstances(kMessageLogClass));
    ASSERT_EQ(CommittedNames(kit), (Strings{"/var/log/a", "/var/log/b", "/var/log/c"}));
    // The number is a position among all recorded host calls, not among commits. It holds for the
    // second run only while both runs make the same calls in the same order, so their trees and
    // setup have to stay alike.
    secondCommit = hvxkit::NthCallNumber(kit.Calls(), "ICIMInstance::Commit", 2);
    ASSERT_NE(secondCommit, 0u);
  }
  TTempTree tree;
  WriteThreeLogs(tree);
  THostKit kit;
  kit.SetRoot(tree.Path());
  kit.FailNthCall(secondCommit, "repository full");
  TEventLog collector(kit.Class(kMessageLogClass), kit.Provider());

  // One lost instance does not turn the result into a failure.
  EXPECT_TRUE(collector.GetCIMInstances(kMessageLogClass));

  // The commits run a, b, c and the second one fails, so b is lost and the loop goes on to c.
  EXPECT_EQ(CommittedNames(kit), (Strings{"/var/log/a", "/var/log/c"}));
  // The run of tabs is part of the message and must match exactly; the text of the host's
  // exception is appended at the end.
  EXPECT_EQ(kit.Messages(ILogger::eStatus),
            (Strings{"Eventlog encountered an error\t\t\t\t\t\t\t\t\tgenerating CIM instances for "
                     "QORXA_LinuxMessageLog Error Code: repository full"}));
  EXPECT_EQ(kit.Messages().back(), "Exiting TEventLog::GetCIMInstances routine");
}

TEST(MessageLogTest, CollectorsWithoutAnInfoHandleAreSilent) {
  TTempTree tree;
  WriteThreeLogs(tree);
  THostKit kit;
  kit.SetRoot(tree.Path());
  TEventLog collector(kit.Class(kMessageLogClass));
  // Called without a class name, the collector serves the message-log class here.
  EXPECT_TRUE(collector.GetCIMInstances());
  EXPECT_EQ(CommittedNames(kit), (Strings{"/var/log/a", "/var/log/b", "/var/log/c"}));
  EXPECT_TRUE(kit.Logs().empty());
}

TEST(MessageLogTest, MessageLogPropertiesAppendOneMapPerPath) {
  THostKit kit;
  TEventLog collector(kit.Class(kMessageLogClass));
  // The list starts with one empty map, which has to survive untouched: the method appends and
  // does not clear what the caller already holds.
  TRecordList records(1);
  collector.GetMessageLogProperties({"/var/log/x", "/var/log/x", "/var/log/y"}, &records);
  // One map held before plus three paths makes four. The repeated path gives two equal maps, so
  // repeats have to be removed before this method is called.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_TRUE(records[0].empty());
  const PropertyMap x = {{"CreationClassName", NQORHVX20::TCIMValue(kMessageLogClass)},
                         {"Name", NQORHVX20::TCIMValue("/var/log/x")}};
  EXPECT_EQ(records[1], x);
  EXPECT_EQ(records[2], x);
  EXPECT_EQ(records[3].at("Name").ToString(), "/var/log/y");
  EXPECT_EQ(records[3].size(), 2u);
}

// The record branch reads the cap from HVX_EVENTLOG_MAX and reports text that is no number.
TEST(RecordCapTest, CapTextThatDoesNotConvertIsReported) {
  // Blanks around the digits are accepted, but a sign, a blank between digits or a value of blanks
  // alone is not. The last two rows sit on either side of the 64-bit unsigned limit: 2^64 - 1
  // still converts, 2^64 overflows and is reported.
  const struct {
    const char* value;  // nullptr: unset
    bool reported;
  } cases[] = {
      {nullptr, false},
      {"", false},
      {"0", false},
      {"5", false},
      {" 12 ", false},
      {"\t7\n", false},
      {"ten", true},
      {"-1", true},
      {"+3", true},
      {"1 2", true},
      {" ", true},
      {"18446744073709551615", false},
      {"18446744073709551616", true},
  };
  TTempTree tree;
  tree.Write("/etc/syslog.conf", "*.* /var/log/a\n");
  tree.Write("/var/log/a", "x\n");
  const std::string message =
      "Eventlog: Could not get integer conversion for MAX_LOGENTRIES string.";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    // Has to be set before the collector runs, and lasts for one pass of the loop.
    hvxkit::TEnvironmentVariable cap("HVX_EVENTLOG_MAX", c.value);
    THostKit kit;
    kit.SetRoot(tree.Path());
    TEventLog collector(kit.Class(kRecordClass), kit.Provider());
    // Gathering the log information is enough to have the cap read, so no instance needs to be
    // generated.
    collector.GetLogInfo();
    const Strings status = kit.Messages(ILogger::eStatus);
    // Counting the one message lets other status messages come and go, and still catches a report
    // written twice.
    EXPECT_EQ(std::count(status.begin(), status.end(), message), c.reported ? 1 : 0);
  }
}

}  // namespace
