// The journal as a log source: where it is found, and its newest entries read as records from
// journals that systemd-journal-remote writes into a temporary tree, through the real
// journalctl and the host's root mapping. Local times are read under a fixed zone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostkit.h"
#include "journal.h"
#include "suitehelpers.h"
#include "teventlog.h"

namespace {

using hvxkit::TScopedZone;

using NQORHVX20::ILogger;
using namespace std::string_literals;

// Central European time, with its summer rule written out so that no zone file is needed.
const char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";
// These are the paths as the code under test names them. The tests write to the same places
// without the leading slash, relative to the temporary tree, and SetRoot joins the two.
const char kPersistent[] = "/var/log/journal";
const char kVolatile[] = "/run/log/journal";
// The fallback under the clock that the tests fix (current offset +060).
const char kFallback[] = "19700101120000.000000+060";

// The value may hold any bytes, a NUL or a line feed included, which is why it is a std::string
// and why AppendField has two forms of output.
struct TField {
  std::string name;
  std::string value;
};

// One journal entry: its realtime (microseconds since the epoch) and its fields in order; a
// name given twice is a repeated field.
struct TEntry {
  uint64_t realtime;
  std::vector<TField> fields;
};

// Gives the first of the two install paths that can be executed, or an empty string, which
// WriteJournal turns into a test failure that names the package to install.
std::string JournalRemote() {
  for (const char* path :
       {"/lib/systemd/systemd-journal-remote", "/usr/lib/systemd/systemd-journal-remote"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return std::string();
}

// A value that is no printable ASCII text goes in the binary form: name, line feed, length as
// 64-bit little-endian, bytes, line feed.
void AppendField(const TField& field, std::string* text) {
  bool binary = false;
  // The loop variable is unsigned so that 0xff counts as 255 and lands above 0x7e; as a signed
  // char it would be negative. Tabs and line feeds fall below 0x20 and also need the binary form,
  // since a line feed would end a text field early.
  for (const unsigned char byte : field.value) binary = binary || byte < 0x20 || byte > 0x7e;
  if (!binary) {
    *text += field.name + "=" + field.value + "\n";
    return;
  }
  *text += field.name + "\n";
  uint64_t length = field.value.size();
  // Sends the lowest byte first and shifts the next one down. The 20-byte message
  // "binary\xff\0end\nline two" gives 0x14 and then seven zero bytes.
  for (int i = 0; i < 8; ++i, length >>= 8) text->push_back(static_cast<char>(length & 0xff));
  *text += field.value + "\n";
}

// The entries in the journal export format, all of one boot, in order of their monotonic times.
std::string ExportText(const std::vector<TEntry>& entries) {
  std::string text;
  // Raised by 1000 before each use, so the first entry carries 1001000 and the second 1002000. The
  // times rise with the position in the list, whatever realtimes the entries have.
  uint64_t monotonic = 1000000;
  for (const TEntry& entry : entries) {
    text += "__REALTIME_TIMESTAMP=" + std::to_string(entry.realtime) + "\n";
    text += "__MONOTONIC_TIMESTAMP=" + std::to_string(monotonic += 1000) + "\n";
    text += "_BOOT_ID=0123456789abcdef0123456789abcdef\n";
    for (const TField& field : entry.fields) AppendField(field, &text);
    // A blank line ends an entry in the export format; without it the next entry's fields would
    // run into this one.
    text += "\n";
  }
  return text;
}

// Writes a journal of the entries into the tree's `dir` (relative), as the journal's own
// tools write one.
void WriteJournal(const hvxkit::TTempTree& tree, const std::string& dir,
                  const std::vector<TEntry>& entries) {
  // The assertions in this helper return from the helper alone. After a failure the calling test
  // goes on and will probably report further failures; the first one is the cause.
  const std::string remote = JournalRemote();
  ASSERT_FALSE(remote.empty())
      << "systemd-journal-remote is missing: install the systemd-journal-remote package";
  tree.MakeDir(dir);
  // The input lies at the top of the tree, outside the journal directory, so that the directory
  // holds nothing but the journal.
  tree.Write("input.export", ExportText(entries));
  const hvxkit::TRunResult run = hvxkit::Run(
      remote, {"--output=" + tree.Abs(dir + "/test.journal"), tree.Abs("input.export")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
}

// Entries whose messages are "1" (oldest) to "COUNT".
std::vector<TEntry> NumberedEntries(int count) {
  // The entries lie one second apart: for a count of 5 the realtimes run from 1700000001000000 to
  // 1700000005000000, and "5" is the newest.
  std::vector<TEntry> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i)
    entries.push_back({1700000000000000u + uint64_t{1000000} * static_cast<uint64_t>(i),
                       {{"MESSAGE", std::to_string(i)}}});
  return entries;
}

// Reduces records to their messages in order, so that a single comparison checks how many were
// read, which ones and in what sequence.
std::vector<std::string> MessagesOf(const std::vector<sLogRecord>& records) {
  std::vector<std::string> messages;
  messages.reserve(records.size());
  for (const sLogRecord& record : records) messages.push_back(record.message);
  return messages;
}

// A collector for the messages, its host rooted in a fresh tree, under a fixed zone and a clock
// whose current offset is +060.
class JournalTest : public ::testing::Test {
 protected:
  JournalTest() : collector(kit.Class(hvxkit::kRecordClass), kit.Provider()) {
    kit.SetRoot(tree.Path());
    clock.SetToday(2024, 3, 15, 60);
  }

  // What one call of ReadJournalRecords gave: its return value and its two outputs.
  struct TResult {
    bool read = false;
    bool truncated = false;
    std::vector<sLogRecord> records;
  };

  // Starts from no records and a false flag. Tests that must show what happens to values already
  // there call ReadJournalRecords themselves.
  TResult Read(uint64_t cap, const std::string& dir = kPersistent) {
    TResult result;
    result.read =
        ReadJournalRecords(collector, clock, dir, cap, &result.records, &result.truncated);
    return result;
  }

  // The messages pile up until kit.ClearLogs, so a loop that expects a message in each case has to
  // clear them at the end of the case.
  std::vector<std::string> StatusMessages() const { return kit.Messages(ILogger::eStatus); }

  // The order of these members matters, as they are built from top to bottom: the zone is set
  // before anything else exists, and the collector is built from the kit, which therefore has to
  // stand above it.
  TScopedZone zone{kCentralEurope};
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  TEventLog collector;
  TSyslogClock clock;
};

// Pins which field wins. The source is SYSLOG_IDENTIFIER, or else _COMM, followed by _PID, or else
// SYSLOG_PID, in brackets. The first entry has all four and gives "sshd[42]"; the kernel entry has
// no process number and gets no brackets. Of a repeated MESSAGE the first value counts.
TEST_F(JournalTest, ReadsTheFieldsOfEntriesNewestFirst) {
  const std::string longMessage(5000, 'x');
  WriteJournal(tree, "var/log/journal",
               {
                   {1700000000123456,
                    {{"_HOSTNAME", "web01"},
                     {"SYSLOG_IDENTIFIER", "sshd"},
                     {"_COMM", "sshd-session"},
                     {"_PID", "42"},
                     {"SYSLOG_PID", "43"},
                     {"MESSAGE", "Accepted publickey for root"}}},
                   {1700000001000000,
                    {{"_HOSTNAME", "web01"},
                     {"_COMM", "cron"},
                     {"_PID", "7"},
                     {"MESSAGE", "binary\xff\0end\nline two"s}}},
                   {1700000002000001,
                    {{"_HOSTNAME", "web01"},
                     {"SYSLOG_IDENTIFIER", "kernel"},
                     {"MESSAGE", "first"},
                     {"MESSAGE", "second"}}},
                   // Summer time; a message longer than journalctl shows without --all.
                   {1720000000000000,
                    {{"SYSLOG_IDENTIFIER", "app"}, {"SYSLOG_PID", "99"}, {"MESSAGE", longMessage}}},
                   {1720000000500000, {{"_HOSTNAME", "web02"}, {"MESSAGE", "no process"}}},
               });

  struct TExpected {
    std::string hostName, source, message, stamp;
  };
  // The reverse of the order written above. The stamps are local: 1700000000 is 22:13:20 UTC on 14
  // November 2023, which is 23:13:20 at +060, and 1720000000 is 09:46:40 UTC on 3 July 2024, which
  // summer time makes 11:46:40 at +120. The microseconds are carried over unchanged.
  const std::vector<TExpected> expected = {
      {"web02", "", "no process", "20240703114640.500000+120"},
      {"", "app[99]", longMessage, "20240703114640.000000+120"},
      {"web01", "kernel", "first", "20231114231322.000001+060"},
      {"web01", "cron[7]", "binary\xff\0end\nline two"s, "20231114231321.000000+060"},
      {"web01", "sshd[42]", "Accepted publickey for root", "20231114231320.123456+060"},
  };
  const TResult result = Read(10);
  EXPECT_TRUE(result.read);
  EXPECT_FALSE(result.truncated);
  ASSERT_EQ(result.records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const sLogRecord& record = result.records[i];
    EXPECT_EQ(record.hostName, expected[i].hostName);
    EXPECT_EQ(record.source, expected[i].source);
    EXPECT_EQ(record.message, expected[i].message);
    EXPECT_EQ(record.stamp.ToString(), expected[i].stamp);
    // Reading leaves the record number at its initial zero.
    EXPECT_EQ(record.recordId, 0u);
  }
  EXPECT_EQ(StatusMessages(), std::vector<std::string>{});
}

TEST_F(JournalTest, KeepsTheNewestEntriesUpToTheCap) {
  WriteJournal(tree, "var/log/journal", NumberedEntries(5));
  struct TCapCase {
    uint64_t cap;
    std::vector<std::string> messages;
    bool truncated;
  };
  // Five entries stand in the journal. One more than the cap is asked for, and getting it is the
  // sign of truncation: a cap of 4 asks for 5 and gets them, so it is truncated, while a cap of 5
  // asks for 6, gets 5 and is not. A cap of 0 behaves like 1. Adding one to UINT64_MAX would wrap
  // round to zero, so the last case also guards that sum.
  const std::vector<TCapCase> cases = {
      {0, {"5"}, true},
      {1, {"5"}, true},
      {3, {"5", "4", "3"}, true},
      {4, {"5", "4", "3", "2"}, true},
      {5, {"5", "4", "3", "2", "1"}, false},
      {6, {"5", "4", "3", "2", "1"}, false},
      // journalctl counts up to the largest int, and is asked for all entries past it.
      {2147483646, {"5", "4", "3", "2", "1"}, false},
      {2147483647, {"5", "4", "3", "2", "1"}, false},
      {UINT64_MAX, {"5", "4", "3", "2", "1"}, false},
  };
  for (const TCapCase& c : cases) {
    SCOPED_TRACE(c.cap);
    const TResult result = Read(c.cap);
    EXPECT_TRUE(result.read);
    EXPECT_EQ(MessagesOf(result.records), c.messages);
    EXPECT_EQ(result.truncated, c.truncated);
  }
  // The collector writes the truncation message itself.
  EXPECT_EQ(StatusMessages(), std::vector<std::string>{});
}

TEST_F(JournalTest, AppendsToTheRecordsGiven) {
  WriteJournal(tree, "var/log/journal", NumberedEntries(2));
  std::vector<sLogRecord> records(1);
  records[0].message = "earlier";
  // Starts as true to show that the function writes false itself and does not just leave the flag
  // alone.
  bool truncated = true;
  EXPECT_TRUE(ReadJournalRecords(collector, clock, kPersistent, 5, &records, &truncated));
  EXPECT_FALSE(truncated);
  EXPECT_EQ(MessagesOf(records), (std::vector<std::string>{"earlier", "2", "1"}));
}

// A directory without a journal file is a successful read of nothing: the result is true with no
// records, and a status message is the one sign of it.
TEST_F(JournalTest, AnEmptyJournalDirectoryMayBeEmpty) {
  tree.MakeDir("var/log/journal");
  EXPECT_EQ(JournalDirectory(), kPersistent);
  const TResult result = Read(10);
  EXPECT_TRUE(result.read);
  EXPECT_FALSE(result.truncated);
  EXPECT_TRUE(result.records.empty());
  EXPECT_EQ(StatusMessages(),
            std::vector<std::string>{"Log File(s) may be empty: /var/log/journal"});
}

TEST_F(JournalTest, ReadsAVolatileJournal) {
  WriteJournal(tree, "run/log/journal", NumberedEntries(3));
  // An assertion that stops the test, since the directory found here is the one read next.
  ASSERT_EQ(JournalDirectory(), kVolatile);
  const TResult result = Read(2, JournalDirectory());
  EXPECT_TRUE(result.read);
  EXPECT_TRUE(result.truncated);
  EXPECT_EQ(MessagesOf(result.records), (std::vector<std::string>{"3", "2"}));
  EXPECT_EQ(StatusMessages(), std::vector<std::string>{});
}

// The persistent directory wins when both exist. A plain file at either path does not count as a
// journal, so a file at the persistent path lets the volatile directory be found.
TEST_F(JournalTest, FindsThePersistentJournalBeforeTheVolatileOne) {
  struct TDirCase {
    std::vector<std::string> dirs;
    std::vector<std::string> files;
    std::string expected;
  };
  const std::vector<TDirCase> cases = {
      {{}, {}, ""},
      {{"var/log/journal"}, {}, kPersistent},
      {{"run/log/journal"}, {}, kVolatile},
      {{"var/log/journal", "run/log/journal"}, {}, kPersistent},
      {{"run/log/journal"}, {"var/log/journal"}, kVolatile},
      {{}, {"var/log/journal", "run/log/journal"}, ""},
  };
  for (const TDirCase& c : cases) {
    // A new tree for each case, so that no directory of an earlier case can be found in a later
    // one.
    hvxkit::TTempTree root;
    for (const std::string& dir : c.dirs) root.MakeDir(dir);
    for (const std::string& file : c.files) root.Write(file, "");
    kit.SetRoot(root.Path());
    SCOPED_TRACE(c.dirs.size());
    SCOPED_TRACE(c.files.size());
    EXPECT_EQ(JournalDirectory(), c.expected);
  }
}

// A failing directory check counts as "not there" and does not escape as an exception. The first
// fault is limited to the volatile path and changes nothing, as the persistent one is still found;
// the second hits the check for both paths and leaves an empty result.
TEST_F(JournalTest, AHostFailureFindsNoJournal) {
  tree.MakeDir("var/log/journal");
  tree.MakeDir("run/log/journal");
  kit.FailCall("TOSSpecific::DirExists", "/run/log/journal");
  EXPECT_EQ(JournalDirectory(), kPersistent);
  kit.ClearFaults();
  kit.FailCall("TOSSpecific::DirExists");
  EXPECT_EQ(JournalDirectory(), "");
}

TEST_F(JournalTest, AJournalctlThatCannotRunIsAReadFailure) {
  WriteJournal(tree, "var/log/journal", NumberedEntries(2));
  tree.MakeDir("empty-bin");
  const std::string emptyPath = tree.Abs("empty-bin");
  // Shared by both scenarios. It starts with one record and a true flag, because a failed read
  // must leave the records as they were and still set the flag to false. Clearing the logs at the
  // end lets the second scenario see its own message alone.
  auto expectFailure = [&] {
    std::vector<sLogRecord> records(1);
    bool truncated = true;
    EXPECT_FALSE(ReadJournalRecords(collector, clock, kPersistent, 5, &records, &truncated));
    EXPECT_FALSE(truncated);
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(StatusMessages(),
              std::vector<std::string>{"Could not read data from file /var/log/journal"});
    kit.ClearLogs();
  };
  {
    SCOPED_TRACE("the host fails");
    kit.FailCall("TOSSpecific::SpawnProcess", "journalctl");
    expectFailure();
    kit.ClearFaults();
  }
  {
    SCOPED_TRACE("no journalctl on the path");
    // The search path is one empty directory, so journalctl cannot be found although the journal
    // itself is there. The string has to outlive this variable's use of its pointer, hence its
    // place outside the block.
    hvxkit::TEnvironmentVariable path("PATH", emptyPath.c_str());
    expectFailure();
  }
}

// journalctl stood in for by a script that writes what the real one never does: lines that
// hold no JSON object, and its own argument vector as an entry's message.
TEST_F(JournalTest, SkipsAndCountsLinesThatHoldNoJsonObject) {
  tree.MakeDir("var/log/journal");
  // Prints five lines: plain text, an object whose message is the script's arguments, an empty
  // array, a blank line and an object with the message "last".
  tree.Write("bin/journalctl",
             "#!/bin/sh\n"
             "printf '%s\\n' 'no JSON' \"{\\\"MESSAGE\\\":\\\"$*\\\"}\" '[]' '' "
             "'{\"MESSAGE\":\"last\"}'\n");
  tree.Chmod("bin/journalctl", 0755);
  // The tree's bin comes first, so the script is found before a real journalctl.
  const std::string path = tree.Abs("bin") + ":/usr/bin:/bin";
  hvxkit::TEnvironmentVariable pathVariable("PATH", path.c_str());
  // The count is the cap of 10 plus one. The directory is the real path inside the tree, whereas
  // the status messages keep the path as the host names it.
  const std::string arguments =
      "-D " + tree.Abs("var/log/journal") + " -n 11 -r -o json --all --no-pager";

  struct TSkipCase {
    uint64_t cap;
    std::vector<std::string> messages;
    bool truncated;
    std::string status;
  };
  // With a cap of 10 all five lines are read; the text and the array are counted as skipped, the
  // blank line is not. With a cap of 2 the lines count towards the cap even when skipped: the text
  // and the first object use it up, and the third line only shows that there is more. That leaves
  // one record, one skipped line and a truncated result.
  const std::vector<TSkipCase> cases = {
      {10,
       {arguments, "last"},
       false,
       "Skipped 2 lines of journal output that are no JSON object from /var/log/journal"},
      {2,
       {"-D " + tree.Abs("var/log/journal") + " -n 3 -r -o json --all --no-pager"},
       true,
       "Skipped 1 line of journal output that is no JSON object from /var/log/journal"},
  };
  for (const TSkipCase& c : cases) {
    SCOPED_TRACE(c.cap);
    const TResult result = Read(c.cap);
    EXPECT_TRUE(result.read);
    EXPECT_EQ(MessagesOf(result.records), c.messages);
    EXPECT_EQ(result.truncated, c.truncated);
    EXPECT_EQ(StatusMessages(), std::vector<std::string>{c.status});
    kit.ClearLogs();
  }
}

TEST_F(JournalTest, StampsAreLocalTimesOrTheFallback) {
  struct TStampCase {
    const char* zone;
    bool hasRealtime;
    uint64_t realtime;
    std::string stamp;
    std::vector<std::string> messages;
  };
  // In a TZ value a positive offset lies west of UTC, so "XYZ5:30" is -330 minutes and turns
  // 22:13:20 into 16:43:20. A realtime of 0 is a valid instant and differs from having none, which
  // gives the fallback without a message. The year 10000 is still written, with five digits; the
  // two far larger values give the fallback and a "Bad date" message.
  const std::vector<TStampCase> cases = {
      {kCentralEurope, true, 1700000000123456, "20231114231320.123456+060", {}},
      {kCentralEurope, true, 1720000000999999, "20240703114640.999999+120", {}},
      {kCentralEurope, true, 0, "19700101010000.000000+060", {}},
      {kCentralEurope, true, 253402300800000000, "100000101010000.000000+060", {}},
      {"UTC0", true, 1700000000000001, "20231114221320.000001+000", {}},
      {"XYZ5:30", true, 1700000000000000, "20231114164320.000000-330", {}},
      {kCentralEurope, false, 0, kFallback, {}},
      // The host's offsets end at -12:00 and +14:00; beyond them the instant is given in UTC.
      {"XYZ+12", true, 1700000000000000, "20231114101320.000000-720", {}},
      {"XYZ-14", true, 1700000000000000, "20231115121320.000000+840", {}},
      {"XYZ-15", true, 1700000000000000, "20231114221320.000000+000", {}},
      {"XYZ+24", true, 1700000000000000, "20231114221320.000000+000", {}},
      // Years beyond what the host's date-time holds.
      {"UTC0", true, 2200000000000000000, kFallback, {"Eventlog: Bad date2200000000000000000"}},
      {"UTC0", true, UINT64_MAX, kFallback, {"Eventlog: Bad date18446744073709551615"}},
  };
  for (const TStampCase& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.realtime));
    // Replaces the fixture's zone for this case and has to be in place before the record is read,
    // as the stamp depends on it.
    TScopedZone caseZone(c.zone);
    sJournalEntry entry;
    entry.hasRealtime = c.hasRealtime;
    entry.realtime = c.realtime;
    entry.hostName = "h";
    entry.source = "s[1]";
    entry.message = "m";
    sLogRecord record;
    // Values that the entry knows nothing about; the checks below show that ReadJournalRecord
    // leaves both untouched.
    record.recordId = 7;
    record.log = 3;
    ReadJournalRecord(collector, clock, std::move(entry), &record);
    EXPECT_EQ(record.stamp.ToString(), c.stamp);
    EXPECT_EQ(record.hostName, "h");
    EXPECT_EQ(record.source, "s[1]");
    EXPECT_EQ(record.message, "m");
    EXPECT_EQ(record.recordId, 7u);
    EXPECT_EQ(record.log, 3u);
    EXPECT_EQ(StatusMessages(), c.messages);
    kit.ClearLogs();
  }
}

// ---- Through hvxhost: the journal as the one message log, where no configuration gives text.

struct THostInstance {
  // One line of the host's JSON output, split into its class and its properties.
  std::string className;
  nlohmann::json properties;
};

// Runs the host as a separate process, so the cap and the zone are passed through its environment.
// The exit code is checked with EXPECT because the ASSERT macros cannot be used in a function that
// returns a value. Its error output goes to the caller, who may look for log messages there.
std::vector<THostInstance> HostInstances(const hvxkit::TTempTree& tree, const char* cap,
                                         std::string* err) {
  const hvxkit::TRunResult run =
      hvxkit::RunHost({"--root", tree.Path(), "--format", "json", "--log-level", "debug"},
                      {{"HVX_EVENTLOG_MAX", cap}, {"TZ", kCentralEurope}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  *err = run.err;
  std::vector<THostInstance> instances;
  for (const std::string& line : hvxkit::SplitLines(run.out)) {
    // A line that is not JSON, or lacks one of the two members, throws here and fails the test.
    const nlohmann::json object = nlohmann::json::parse(line);
    instances.push_back({object.at("class").get<std::string>(), object.at("properties")});
  }
  return instances;
}

TEST(JournalHostTest, TheJournalIsTheLogWhereNoConfigurationGivesText) {
  hvxkit::TTempTree tree;
  WriteJournal(
      tree, "var/log/journal",
      {{1766642642575226u,
        {{"_HOSTNAME", "vm"}, {"SYSLOG_IDENTIFIER", "app"}, {"_PID", "42"}, {"MESSAGE", "oldest"}}},
       {1766642643000000u, {{"_HOSTNAME", "vm"}, {"_COMM", "cron"}, {"MESSAGE", "middle"}}},
       {1766642644000001u, {{"_HOSTNAME", "vm"}, {"MESSAGE", "newest"}}}});
  tree.Write("etc/logrotate.conf", "rotate 4\n");
  std::string err;
  const std::vector<THostInstance> instances = HostInstances(tree, "2", &err);
  // One message log, two records because the cap of 2 drops "oldest", and one association for each
  // record. The test stops on another count, since the indexes below depend on it.
  ASSERT_EQ(instances.size(), 5u);
  EXPECT_EQ(instances[0].className, hvxkit::kMessageLogClass);
  EXPECT_EQ(instances[0].properties.at("Name"), kPersistent);
  // Newest first, up to the cap; the truncation is written as for a file.
  EXPECT_EQ(instances[1].className, hvxkit::kRecordClass);
  EXPECT_EQ(instances[1].properties.at("Message"), "newest");
  EXPECT_EQ(instances[1].properties.at("LogName"), kPersistent);
  // An entry with neither an identifier nor a command name gets no Source property at all, not an
  // empty one.
  EXPECT_FALSE(instances[1].properties.contains("Source"));
  EXPECT_EQ(instances[2].properties.at("Message"), "middle");
  EXPECT_EQ(instances[2].properties.at("Source"), "cron");
  EXPECT_EQ(instances[2].properties.at("HostName"), "vm");
  // 1766642643 is 06:04:03 UTC on 25 December 2025, one hour earlier than this local time at +060.
  EXPECT_EQ(instances[2].properties.at("MessageTimestamp"), "20251225070403.000000+060");
  EXPECT_NE(err.find("/var/log/journal Log collection truncated after 2 entries"),
            std::string::npos)
      << err;
  // The associations tie both records to the journal.
  for (std::size_t i = 3; i < 5; ++i) {
    EXPECT_EQ(instances[i].className, hvxkit::kAssociationClass);
    EXPECT_NE(instances[i]
                  .properties.at("MessageLog")
                  .get<std::string>()
                  .find("Name=\"/var/log/journal\""),
              std::string::npos);
  }
}

// Both sources hold data, and a cap of 10 would let all of it through, so the count shows which
// one was read.
TEST(JournalHostTest, AConfigurationHidesTheJournal) {
  hvxkit::TTempTree tree;
  WriteJournal(tree, "var/log/journal", NumberedEntries(3));
  tree.Write("etc/syslog.conf", "*.* /var/log/messages\n");
  tree.Write("var/log/messages", "Dec 25 06:04:02 vm app: from the file\n");
  std::string err;
  const std::vector<THostInstance> instances = HostInstances(tree, "10", &err);
  // The log file, its one record and their association; the journal's three entries would have
  // added more.
  ASSERT_EQ(instances.size(), 3u);
  EXPECT_EQ(instances[0].properties.at("Name"), "/var/log/messages");
  // The time, the host name and the "app:" tag are split off, and the rest of the line is the
  // message.
  EXPECT_EQ(instances[1].properties.at("Message"), "from the file");
}

}  // namespace
