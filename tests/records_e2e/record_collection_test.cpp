// Record collection over log trees with rotated predecessors: which lines become records and
// in what order, the truncation and failure messages, and which rotated files are never
// touched because the newer texts already hold more lines than the cap.
#include <gtest/gtest.h>

#include <cstdio>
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

// One file to put into a case's tree. The gzip flag comes last with a default, so {path, text}
// means a plain file. The flag alone decides about compression; a .gz ending has to be written in
// the path as well.
struct TFile {
  std::string path;
  std::string text;
  bool gzip = false;
};

void WriteFiles(const TTempTree& tree, const std::vector<TFile>& files) {
  for (const TFile& file : files) {
    if (file.gzip) {
      tree.WriteGzip(file.path, file.text);
    } else {
      tree.Write(file.path, file.text);
    }
  }
}

// Every log below is rotated the way the syslog block of a distribution does it: compressed
// predecessors, the newest one left plain (delaycompress).
const char kDelayCompressed[] =
    "rotate 4\ncompress\n"
    "/var/log/messages /var/log/secure {\n    delaycompress\n}\n";
// Without "compress" the predecessors carry bare numbers, such as /var/log/messages.1 and .2.
const char kPlain[] = "rotate 4\n/var/log/messages /var/log/secure {\n    missingok\n}\n";

// One tree with what its collection must give. The three expected lists are compared whole, so an
// empty list means that nothing of that kind may appear.
struct TCollectCase {
  std::string name;
  // nullopt leaves the variable unset, which gives the default cap of 1024, far above the line
  // counts in the table.
  std::optional<std::string> cap;
  std::string syslogConf;
  // When this is empty, no /etc/logrotate.conf is written at all.
  std::string logrotateConf;
  std::vector<TFile> files;
  Strings records;     // "LogName: Message", in list order
  Strings truncation;  // messages at kTruncationSeverity
  Strings status;      // messages at Status
};

const char kMessages[] = "/var/log/messages";
const char kSecure[] = "/var/log/secure";
const char kOneLog[] = "*.* /var/log/messages\n";
// The order of these lines is the order in which the logs' records are expected.
const char kTwoLogs[] = "*.* /var/log/messages\nauth.* /var/log/secure\n";

// The number is the cap, that is, how many records were kept and not how many lines were left out:
// 8 lines at cap 5 give "truncated after 5 entries".
std::string Truncated(const std::string& log, int n) {
  return log + " Log collection truncated after " + std::to_string(n) + " entries";
}

// The table turns on one comparison: the message comes only when there are more lines than the
// cap. With cap 5, three current and two rotated lines make exactly 5, so all are kept in silence;
// five current and two rotated lines make 7, so the current five are kept and the message appears.
// Rotated numbers are looked for only up to the "rotate" count, which is why messages.5.gz gives
// nothing under "rotate 4". An unfinished last line counts in a rotated file but not in the
// current one, where it may still be being written.
TEST(RecordCollectionTest, KeepsTheNewestLinesOfCurrentAndRotatedText) {
  // clang-format off
  const TCollectCase cases[] = {
      {"cap 5 on 8 lines keeps lines 8 to 4",
       "5", kOneLog, "", {{"/var/log/messages", Lines("c", 1, 8)}},
       Described(kMessages, Tags("c", 8, 4)), {Truncated(kMessages, 5)}, {}},
      {"exactly the cap: nothing is left out, so no message",
       "5", kOneLog, "", {{"/var/log/messages", Lines("c", 1, 5)}},
       Described(kMessages, Tags("c", 5, 1)), {}, {}},
      {"exactly the cap with the rotated lines",
       "5", kOneLog, kPlain,
       {{"/var/log/messages", Lines("c", 1, 3)}, {"/var/log/messages.1", Lines("r", 1, 2)}},
       Described(kMessages, Concat({Tags("c", 3, 1), Tags("r", 2, 1)})), {}, {}},
      {"the current file holds the cap and rotated lines are left out",
       "5", kOneLog, kPlain,
       {{"/var/log/messages", Lines("c", 1, 5)}, {"/var/log/messages.1", Lines("r", 1, 2)}},
       Described(kMessages, Tags("c", 5, 1)), {Truncated(kMessages, 5)}, {}},
      {"current first, then .1, then .2.gz and .3.gz: newest first",
       std::nullopt, kOneLog, kDelayCompressed,
       {{"/var/log/messages", Lines("c", 1, 2)},
        {"/var/log/messages.1", Lines("p", 1, 2)},
        {"/var/log/messages.2.gz", Lines("q", 1, 2), true},
        {"/var/log/messages.3.gz", Lines("s", 1, 2), true},
        {"/var/log/messages.5.gz", Lines("beyond", 1, 2), true}},
       Described(kMessages,
                 Concat({Tags("c", 2, 1), Tags("p", 2, 1), Tags("q", 2, 1), Tags("s", 2, 1)})),
       {}, {}},
      {"the cap cuts inside a compressed rotated file",
       "5", kOneLog, kDelayCompressed,
       {{"/var/log/messages", Lines("c", 1, 1)},
        {"/var/log/messages.1", Lines("p", 1, 2)},
        {"/var/log/messages.2.gz", Lines("q", 1, 4), true}},
       Described(kMessages, Concat({Tags("c", 1, 1), Tags("p", 2, 1), Tags("q", 4, 3)})),
       {Truncated(kMessages, 5)}, {}},
      {"a rotated file without a final line feed does not run into the next one",
       std::nullopt, kOneLog, kPlain,
       {{"/var/log/messages", Lines("c", 1, 1)},
        {"/var/log/messages.1", "Dec  9 10:11:12 web01 app[31]: p1"},
        {"/var/log/messages.2", Lines("q", 1, 1) + "Dec  9 10:11:12 web01 app[31]: q2"}},
       Described(kMessages, {"c1", "p1", "q2", "q1"}), {}, {}},
      {"a compressed rotated file without a final line feed stays apart too",
       std::nullopt, kOneLog, kDelayCompressed,
       {{"/var/log/messages", Lines("c", 1, 1)},
        {"/var/log/messages.2.gz", "Dec  9 10:11:12 web01 app[31]: q1", true}},
       Described(kMessages, {"c1", "q1"}), {}, {}},
      {"the current file's last line without a line feed is no record",
       std::nullopt, kOneLog, kPlain,
       {{"/var/log/messages", Lines("c", 1, 2) + "Dec  9 10:11:12 web01 app[31]: unfinished"},
        {"/var/log/messages.1", Lines("r", 1, 1)}},
       Described(kMessages, {"c2", "c1", "r1"}), {}, {}},
      {"a current text that is one unfinished line yields nothing, silently",
       std::nullopt, kOneLog, "", {{"/var/log/messages", "Dec  9 10:11:12 web01 app[31]: x"}},
       {}, {}, {}},
      {"empty lines are neither records nor counted against the cap",
       "2", kOneLog, kPlain,
       {{"/var/log/messages", "\n" + Line("c1") + "\n\n" + Line("c2") + "\n"},
        {"/var/log/messages.1", Lines("r", 1, 1) + "\n"}},
       Described(kMessages, {"c2", "c1"}), {Truncated(kMessages, 2)}, {}},
      {"missing rotation numbers are passed over",
       std::nullopt, kOneLog, kDelayCompressed,
       {{"/var/log/messages", Lines("c", 1, 1)},
        {"/var/log/messages.3.gz", Lines("s", 1, 1), true}},
       Described(kMessages, {"c1", "s1"}), {}, {}},
      {"an empty current file with rotated text gives the rotated records without a message",
       std::nullopt, kOneLog, kPlain,
       {{"/var/log/messages", ""}, {"/var/log/messages.1", Lines("r", 1, 2)}},
       Described(kMessages, Tags("r", 2, 1)), {}, {}},
      {"only the first rotation record of a log is used",
       std::nullopt, kOneLog,
       "/var/log/messages {\n    rotate 1\n}\n/var/log/messages {\n    rotate 3\n}\n",
       {{"/var/log/messages", Lines("c", 1, 1)},
        {"/var/log/messages.1", Lines("r", 1, 1)},
        {"/var/log/messages.2", Lines("q", 1, 1)}},
       Described(kMessages, {"c1", "r1"}), {}, {}},
      {"an empty log without rotated files is reported and the next log still collected",
       std::nullopt, "*.* /var/log/empty\n*.* /var/log/messages\n", kPlain,
       {{"/var/log/empty", ""}, {"/var/log/messages", Lines("c", 1, 2)}},
       Described(kMessages, Tags("c", 2, 1)), {}, {"Log File(s) may be empty: /var/log/empty"}},
      {"the records of one log follow those of the log before it",
       "2", kTwoLogs, kDelayCompressed,
       {{"/var/log/messages", Lines("m", 1, 1)},
        {"/var/log/messages.1", Lines("n", 1, 3)},
        {"/var/log/secure", Lines("s", 1, 1)},
        {"/var/log/secure.2.gz", Lines("t", 1, 1), true}},
       Concat({Described(kMessages, {"m1", "n3"}), Described(kSecure, {"s1", "t1"})}),
       {Truncated(kMessages, 2)}, {}},
      // The current file rotated between its read and that of the rotated files: the newest
      // rotated text begins with the whole current text, which is left out.
      {"rotated since it was read: the current lines come from .1, once",
       std::nullopt, kOneLog, kPlain,
       {{"/var/log/messages", Lines("c", 1, 2) + "Dec  9 10:11:12 web01 app[31]: c3"},
        {"/var/log/messages.1", Lines("c", 1, 4)},
        {"/var/log/messages.2", Lines("r", 1, 1)}},
       Described(kMessages, Concat({Tags("c", 4, 1), Tags("r", 1, 1)})), {}, {}},
      {"rotated since it was read: the left-out lines do not count against the cap",
       "4", kOneLog, kPlain,
       {{"/var/log/messages", Lines("c", 1, 2)},
        {"/var/log/messages.1", Lines("c", 1, 4)},
        {"/var/log/messages.2", Lines("r", 1, 1)}},
       Described(kMessages, Tags("c", 4, 1)), {Truncated(kMessages, 4)}, {}},
      {"rotated since it was read, dated: the newest dated file holds the current text",
       std::nullopt, kOneLog, "dateext\n/var/log/messages {\n    rotate 2\n}\n",
       {{"/var/log/messages", Lines("c", 1, 1)},
        {"/var/log/messages-20241208", Lines("c", 1, 2)},
        {"/var/log/messages-20241207", Lines("r", 1, 1)}},
       Described(kMessages, {"c2", "c1", "r1"}), {}, {}},
      {"a current text found again in an older rotated file is kept: only the newest tells",
       std::nullopt, kOneLog, kPlain,
       {{"/var/log/messages", Lines("c", 1, 1)},
        {"/var/log/messages.1", Lines("p", 1, 1)},
        {"/var/log/messages.2", Lines("c", 1, 1)}},
       Described(kMessages, {"c1", "p1", "c1"}), {}, {}},
      {"a newest rotated text that only shares the current one's first lines keeps both",
       std::nullopt, kOneLog, kPlain,
       {{"/var/log/messages", Lines("c", 1, 2)},
        {"/var/log/messages.1", Lines("c", 1, 1) + Lines("p", 2, 2)}},
       Described(kMessages, {"c2", "c1", "p2", "c1"}), {}, {}},
  };
  // clang-format on
  for (const TCollectCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own tree and kit, so no file or message carries over. The tree is
    // declared before the kit that is rooted in it and is therefore destroyed after it.
    TTempTree tree;
    tree.Write("/etc/syslog.conf", c.syslogConf);
    if (!c.logrotateConf.empty()) tree.Write("/etc/logrotate.conf", c.logrotateConf);
    WriteFiles(tree, c.files);
    // Stays in scope to the end of the case, so the setting is in place whenever the collector
    // looks it up.
    TCapVariable cap(c.cap);
    THostKit kit;
    kit.SetRoot(tree.Path());
    TEventLog collector(kit.Class(kRecordClass), kit.Provider());

    const TRecordList records = collector.GetLogInfo();

    // The strings hold log name and message in list order, so a line under the wrong log, a
    // repeated line and a wrong order all fail here.
    EXPECT_EQ(Described(records), c.records);
    // Checked on its own, because the described strings do not carry the record numbers.
    EXPECT_TRUE(NumbersRiseByOne(records));
    EXPECT_EQ(kit.Messages(kTruncationSeverity), c.truncation);
    // In the table only the empty log without rotated files expects a status message; a current
    // text that is a single unfinished line stays silent.
    EXPECT_EQ(kit.Messages(ILogger::eStatus), c.status);
    // No case may warn, so rotation numbers without a file, for example, have to be passed over
    // quietly.
    EXPECT_TRUE(kit.Messages(ILogger::eWarning).empty());
  }
}

// The oldest line kept is 2000 - 1024 + 1 = 977. Both logs reach it, which shows that the second
// starts with a full cap of its own: 2048 records in all.
TEST(RecordCollectionTest, TwoLogsOf2000LinesGive1024RecordsEachAtTheDefaultCap) {
  TTempTree tree;
  tree.Write("/etc/syslog.conf", kTwoLogs);
  // There is no logrotate configuration in this tree, so the cut falls inside the current text.
  tree.Write("/var/log/messages", Lines("m", 1, 2000));
  tree.Write("/var/log/secure", Lines("s", 1, 2000));
  TCapVariable cap(std::nullopt);
  THostKit kit;
  kit.SetRoot(tree.Path());
  TEventLog collector(kit.Class(kRecordClass), kit.Provider());

  const TRecordList records = collector.GetLogInfo();

  EXPECT_EQ(Described(records), Concat({Described(kMessages, Tags("m", 2000, 977)),
                                        Described(kSecure, Tags("s", 2000, 977))}));
  EXPECT_TRUE(NumbersRiseByOne(records));
  // One message for each log, in the order of the logs.
  EXPECT_EQ(kit.Messages(kTruncationSeverity),
            (Strings{Truncated(kMessages, 1024), Truncated(kSecure, 1024)}));
}

// A log whose current text cannot be read yields nothing, not even from its rotated files;
// the next log is collected as usual.
TEST(RecordCollectionTest, UnreadableLogIsReportedAndTheNextCollected) {
  TTempTree tree;
  // The failing log is named first, so the records of beta prove that the collection goes on after
  // a failure.
  tree.Write("/etc/syslog.conf", "*.* /var/log/alpha\n*.* /var/log/beta\n");
  tree.Write("/etc/logrotate.conf", "rotate 2\n/var/log/alpha /var/log/beta {\n    missingok\n}\n");
  // alpha.1 holds good lines that would show up as "old a" records if the failed read did not end
  // the work on alpha.
  WriteFiles(tree, {{"/var/log/alpha", Lines("a", 1, 2)},
                    {"/var/log/alpha.1", Lines("old a", 1, 2)},
                    {"/var/log/beta", Lines("b", 1, 2)},
                    {"/var/log/beta.1", Lines("old b", 1, 1)}});
  TCapVariable cap(std::nullopt);
  THostKit kit;
  kit.SetRoot(tree.Path());
  // The file exists in the tree and only its reading fails. That is a different case from a
  // missing current file, whose rotated files are still used, as the next test shows.
  kit.FailCall("TOSSpecific::CaptureFile", "/var/log/alpha", "permission denied");
  TEventLog collector(kit.Class(kRecordClass), kit.Provider());

  const TRecordList records = collector.GetLogInfo();

  // beta gives its two current lines and then the rotated one; the tag "old b" with number 1 makes
  // the message "old b1".
  EXPECT_EQ(Described(records), Described("/var/log/beta", {"b2", "b1", "old b1"}));
  // This is the only status message, and the reason given to FailCall is not part of it.
  EXPECT_EQ(kit.Messages(ILogger::eStatus),
            (Strings{"Could not read data from file /var/log/alpha"}));
  for (const hvxkit::THostCall& call : kit.Calls()) {
    // rfind with position 0 matches only at the start of the argument. The dot at the end of the
    // prefix leaves out /var/log/alpha itself, whose attempted read is expected.
    EXPECT_NE(call.argument.rfind("/var/log/alpha.", 0), 0u) << call.operation;
  }
  // Only the readable log's collection reaches its end.
  std::size_t exits = 0;
  for (const std::string& message : kit.Messages(ILogger::eDebug))
    exits += message == "Exiting TEventLog::GetLogRecordProperties routine" ? 1 : 0;
  // Two logs are configured, but the call for alpha returns before it logs this message.
  EXPECT_EQ(exits, 1u);
}

// A log file can vanish between the configuration's check and the reading (rotated away and
// not yet created again): its rotated files still give their records, without a message. A
// path without any text is reported.
TEST(RecordCollectionTest, MissingCurrentFile) {
  TTempTree tree;
  tree.Write("/etc/syslog.conf", kOneLog);
  tree.Write("/etc/logrotate.conf", kDelayCompressed);
  WriteFiles(tree, {{"/var/log/messages", Lines("c", 1, 1)},
                    {"/var/log/messages.1", Lines("p", 1, 2)},
                    {"/var/log/messages.2.gz", Lines("q", 1, 1), true}});
  // The tree holds 1 + 2 + 1 = 4 lines, exactly the cap, so the first collection takes them all
  // without a cut.
  TCapVariable cap(std::string("4"));
  THostKit kit;
  kit.SetRoot(tree.Path());
  TEventLog collector(kit.Class(kRecordClass), kit.Provider());
  // The full run comes first, while the file still exists, so the direct calls below use a
  // collector that has already been through the configuration. They pass it nothing but a path and
  // a list.
  ASSERT_EQ(collector.GetLogInfo().size(), 4u);
  // Deleting the file behind the collector's back plays the rotation. If the deletion failed, the
  // rest would test the ordinary case, hence the fatal check.
  ASSERT_EQ(std::remove(tree.Abs("/var/log/messages").c_str()), 0);
  // Drops the messages of the first run, so the checks below see only those of the direct calls.
  kit.ClearLogs();

  TRecordList records;
  // A missing current file still returns 0. The 2 + 1 rotated lines stay under the cap of 4, so no
  // truncation message is due either.
  EXPECT_EQ(collector.GetLogRecordProperties(kMessages, &records), 0);
  EXPECT_EQ(Described(records), Described(kMessages, {"p2", "p1", "q1"}));
  EXPECT_TRUE(kit.Messages(ILogger::eStatus).empty());
  EXPECT_TRUE(kit.Messages(kTruncationSeverity).empty());

  // Emptied so that the next check speaks for the second call alone.
  records.clear();
  // Finding no text at all is no error for the caller: the result is again 0 with an empty list,
  // and only the status message tells of it.
  EXPECT_EQ(collector.GetLogRecordProperties("/var/log/nothere", &records), 0);
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(kit.Messages(ILogger::eStatus),
            (Strings{"Log File(s) may be empty: /var/log/nothere"}));
}

// The arguments of the host calls that name one of the rotated files of /var/log/messages.
Strings RotatedCalls(const THostKit& kit, const std::string& prefix) {
  Strings calls;
  for (const hvxkit::THostCall& call : kit.Calls()) {
    // The path is searched for anywhere in the argument, so it is also found inside a longer one
    // such as a command line. A prefix ending in "messages." matches every rotated file but not
    // the current one; "messages.2" also matches messages.2.gz.
    if (call.argument.find(prefix) != std::string::npos)
      calls.push_back(call.operation + " " + call.argument);
  }
  return calls;
}

// When the current text alone holds more lines than the cap, no rotated line can be kept, and
// no rotated file is even looked for.
TEST(RecordCollectionTest, RotatedFilesUntouchedWhenTheCurrentTextExceedsTheCap) {
  TTempTree tree;
  tree.Write("/etc/syslog.conf", kOneLog);
  tree.Write("/etc/logrotate.conf", kDelayCompressed);
  // Six current lines against a cap of 5: one line more than the cap already proves the cut, so
  // the older files can add nothing to the records or to the message.
  WriteFiles(tree, {{"/var/log/messages", Lines("c", 1, 6)},
                    {"/var/log/messages.1", Lines("p", 1, 2)},
                    {"/var/log/messages.2.gz", Lines("q", 1, 2), true}});
  TCapVariable cap(std::string("5"));
  THostKit kit;
  kit.SetRoot(tree.Path());
  TEventLog collector(kit.Class(kRecordClass), kit.Provider());

  const TRecordList records = collector.GetLogInfo();

  EXPECT_EQ(Described(records), Described(kMessages, Tags("c", 6, 2)));
  EXPECT_EQ(kit.Messages(kTruncationSeverity), (Strings{Truncated(kMessages, 5)}));
  EXPECT_EQ(RotatedCalls(kit, "/var/log/messages."), Strings{});
  // Reading a compressed predecessor starts a process, as the next test counts, so zero here means
  // that nothing was unpacked.
  EXPECT_EQ(kit.CountCalls("TOSSpecific::SpawnProcess"), 0u);
}

// The rotated files are read from the newest on, and reading stops as soon as the texts read
// hold more lines than the cap; until then every number is tried.
TEST(RecordCollectionTest, OlderRotatedFilesUntouchedOnceTheNewerOnesExceedTheCap) {
  TTempTree tree;
  tree.Write("/etc/syslog.conf", kOneLog);
  tree.Write("/etc/logrotate.conf", kDelayCompressed);
  // Current and .1 together hold 2 + 4 = 6 lines. The two blocks below put the cap just under that
  // sum and exactly on it.
  WriteFiles(tree, {{"/var/log/messages", Lines("c", 1, 2)},
                    {"/var/log/messages.1", Lines("p", 1, 4)},
                    {"/var/log/messages.2.gz", Lines("q", 1, 2), true},
                    {"/var/log/messages.3.gz", Lines("s", 1, 2), true}});
  {
    // 6 is more than 5, so reading stops after .1. The records are c2, c1, p4, p3 and p2, and p1
    // is left out.
    TCapVariable cap(std::string("5"));
    THostKit kit;
    kit.SetRoot(tree.Path());
    TEventLog collector(kit.Class(kRecordClass), kit.Provider());
    const TRecordList records = collector.GetLogInfo();
    EXPECT_EQ(Described(records), Described(kMessages, Concat({Tags("c", 2, 1), Tags("p", 4, 2)})));
    EXPECT_EQ(kit.Messages(kTruncationSeverity), (Strings{Truncated(kMessages, 5)}));
    // Not even a lookup of the next number may happen once the count is over the cap.
    EXPECT_EQ(RotatedCalls(kit, "/var/log/messages.2"), Strings{});
    EXPECT_EQ(RotatedCalls(kit, "/var/log/messages.3"), Strings{});
    EXPECT_EQ(kit.CountCalls("TOSSpecific::SpawnProcess"), 0u);
  }
  {
    // Current and .1 hold exactly the cap: only .2.gz tells whether lines are left out.
    TCapVariable cap(std::string("6"));
    // A new kit starts with empty logs of calls and messages, so the counts below belong to this
    // run, though the tree is the same.
    THostKit kit;
    kit.SetRoot(tree.Path());
    TEventLog collector(kit.Class(kRecordClass), kit.Provider());
    const TRecordList records = collector.GetLogInfo();
    // All six lines of the two newer files are kept. The message below comes from the lines in
    // .2.gz, none of which become records.
    EXPECT_EQ(Described(records), Described(kMessages, Concat({Tags("c", 2, 1), Tags("p", 4, 1)})));
    EXPECT_EQ(kit.Messages(kTruncationSeverity), (Strings{Truncated(kMessages, 6)}));
    // The one process belongs to .2.gz. With its two lines the total is 8, more than 6, so .3.gz
    // is left alone.
    EXPECT_EQ(kit.CountCalls("TOSSpecific::SpawnProcess"), 1u);
    EXPECT_EQ(RotatedCalls(kit, "/var/log/messages.3"), Strings{});
  }
}

}  // namespace
