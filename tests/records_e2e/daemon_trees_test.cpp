// Whole systems without /etc/syslog.conf through hvxhost, each under tests/data/daemons: the
// logs come from the syslog daemon's own configuration and its includes.
//
// - selectors: a main /etc/rsyslog.conf with modules, global directives, an $IncludeConfig of
//   rule files that only forward and write dynamic files, and the classic selector rules in
//   the main file; RFC 3339 stamps, one older generation written at another offset.
// - includes: the same main file without rules; the rules in rsyslog.d/50-default.conf (one
//   continued over lines) and an if/then block in 20-appd.conf, which is read first; a dot
//   file and a file not ending in .conf name existing logs and are not read.
// - modern: module(...) statements over several lines with comments inside, include(...) of
//   a rule file whose action(...) writes the first log, and the rules in the main file;
//   classic stamps, one log with a fraction, read in the first days of a year.
// - destinations: /etc/syslog-ng/syslog-ng.conf with @include "scl.conf" (a library that
//   writes nowhere), named destinations, a macro path, and an included conf.d file with a
//   named and an inline destination; a file read by a source is no log.
//
// Every tree also has actions that write no local file (forwarding, pipes, user messages,
// the console, dynamic files), logs that the rules name but that do not exist, a plain .1 and
// a compressed .2.gz generation, and one log longer than the cap. The whole output is checked
// against tests/data/daemons/TREE.expected.jsonl, with "now" and the zone fixed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostkit.h"
#include "suitehelpers.h"

namespace {

using hvxkit::kMessageLogClass;
using Strings = std::vector<std::string>;

const char kFakeTimeLibrary[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The second day of a year, so that classic stamps of late December belong to the year before;
// a zone with daylight saving time, written out so that no zone database is needed: -05:00 in
// winter, -04:00 in summer. RFC 3339 stamps keep the offset they carry.
const char kNow[] = "@2027-01-02 12:00:00";
const char kZone[] = "EST5EDT,M3.2.0,M11.1.0";
const char kCap[] = "4";

// hvxhost on the tree with the default request (every class), as JSON Lines.
hvxkit::TRunResult RunOnTree(const std::string& tree) {
  if (access(kFakeTimeLibrary, R_OK) != 0) {
    ADD_FAILURE() << kFakeTimeLibrary << " is missing: install the faketime package";
    return {};
  }
  std::string asan = "verify_asan_link_order=0";
  if (const char* given = std::getenv("ASAN_OPTIONS")) asan = std::string(given) + ":" + asan;
  return hvxkit::RunHost(
      {"--root", hvxkit::SourceDir() + "/tests/data/daemons/" + tree, "--format", "json"},
      {{"LD_PRELOAD", kFakeTimeLibrary},
       {"FAKETIME", kNow},
       {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
       {"ASAN_OPTIONS", asan},
       {"TZ", kZone},
       {"HVX_EVENTLOG_MAX", kCap}});
}

Strings MessageLogs(const std::string& output) {
  Strings logs;
  for (const std::string& line : hvxkit::SplitLines(output)) {
    const nlohmann::json object = nlohmann::json::parse(line);
    if (object.at("class") == kMessageLogClass) logs.push_back(object.at("properties").at("Name"));
  }
  return logs;
}

// On a mismatch the output is kept in the temporary directory, and the message names the
// first line that differs.
void ExpectGoldenOutput(const std::string& tree, const std::string& output) {
  const std::string goldenName = "daemons/" + tree + ".expected.jsonl";
  const std::string golden = hvxkit::ReadTestData(goldenName);
  if (output == golden) return;

  const std::string actualPath =
      (std::filesystem::temp_directory_path() / ("daemons_" + tree + ".jsonl.actual")).string();
  std::ofstream(actualPath, std::ios::binary) << output;
  const Strings expected = hvxkit::SplitLines(golden);
  const Strings actual = hvxkit::SplitLines(output);
  std::size_t line = 0;
  while (line < expected.size() && line < actual.size() && expected[line] == actual[line]) ++line;
  ADD_FAILURE() << "hvxhost on tests/data/daemons/" << tree << " differs from tests/data/"
                << goldenName << " first at line " << line + 1
                << ":\n  expected: " << (line < expected.size() ? expected[line] : "(end of file)")
                << "\n  actual:   " << (line < actual.size() ? actual[line] : "(end of file)")
                << "\nSee: diff -u " << hvxkit::SourceDir() << "/tests/data/" << goldenName << " "
                << actualPath;
}

struct TTree {
  std::string name;
  Strings logs;  // the message logs in the order the configuration names them
};

TEST(DaemonTrees, EachTreeGivesItsLogsAndTheWholeGoldenOutput) {
  const std::vector<TTree> trees = {
      // user.log is named but missing; boot.log is a default log that no rule names.
      {"selectors",
       {"/var/log/syslog", "/var/log/auth.log", "/var/log/cron.log", "/var/log/kern.log",
        "/var/log/mail.log", "/var/log/boot.log"}},
      // cron.log, old.log and audit-local.log exist, named only where nothing is read.
      {"includes",
       {"/var/log/appd.log", "/var/log/auth.log", "/var/log/syslog", "/var/log/kern.log",
        "/var/log/mail.log", "/var/log/mail.err", "/var/log/debug"}},
      // The included file stands before the rules; spooler is named but missing.
      {"modern",
       {"/var/log/app.log", "/var/log/messages", "/var/log/secure", "/var/log/maillog",
        "/var/log/cron", "/var/log/boot.log"}},
      // legacy.log (a source) and archive.log (inside a block definition) are no logs.
      {"destinations",
       {"/var/log/auth.log", "/var/log/cron.log", "/var/log/kern.log", "/var/log/mail.log",
        "/var/log/syslog", "/var/log/appd.log", "/var/log/appd-errors.log"}},
  };
  for (const TTree& tree : trees) {
    SCOPED_TRACE(tree.name);
    const hvxkit::TRunResult run = RunOnTree(tree.name);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "") << "every file of the tree reads without a warning";
    EXPECT_EQ(MessageLogs(run.out), tree.logs);
    ExpectGoldenOutput(tree.name, run.out);
  }
}

}  // namespace
