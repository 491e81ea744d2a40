// The demo tree (examples/sysroot) through hvxhost, with "now" and the zone fixed: message
// logs, records and associations in one request, checked for their ties as JSON and for the
// whole output as MOF against a golden file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostkit.h"
#include "recordtree.h"
#include "suitehelpers.h"

namespace {

using hvxkit::ReadTestData;
using hvxkit::RunHost;
using hvxkit::SourceDir;
using hvxkit::SplitLines;
using hvxkit::TRunResult;
using namespace recordtree;

// Handed to hvxhost through LD_PRELOAD, so the clock is faked inside the started process and not
// in this test.
const char kFakeTimeLibrary[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

std::string Sysroot() { return SourceDir() + "/examples/sysroot"; }

// hvxhost on the demo tree at noon of 22 December 2026, UTC, with the default cap.
TRunResult RunOnDemo(const std::vector<std::string>& arguments) {
  // The dynamic loader only warns about a preload library it cannot open and runs the program
  // anyway, then with the real clock. Checking first gives one clear failure instead of puzzling
  // differences in the stamps.
  if (access(kFakeTimeLibrary, R_OK) != 0) {
    ADD_FAILURE() << kFakeTimeLibrary << " is missing: install the faketime package";
    // ASSERT_ macros need a function that returns void, so the failure is recorded without leaving
    // the test, and the caller goes on with an empty result.
    return {};
  }
  // In a build with AddressSanitizer, its runtime refuses to start when another library is loaded
  // before it, as the preload does; this option turns that check off.
  std::string asan = "verify_asan_link_order=0";
  // Options from the environment are kept and ours comes last, because a later setting of the same
  // option wins: "detect_leaks=0" becomes "detect_leaks=0:verify_asan_link_order=0".
  if (const char* given = std::getenv("ASAN_OPTIONS")) asan = std::string(given) + ":" + asan;
  std::vector<std::string> all = {"--root", Sysroot()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  // The leading @ in FAKETIME lets the clock start at that time and run on instead of standing
  // still. The monotonic clock stays real, so waits and timeouts are not disturbed. An empty cap
  // value counts as not set and gives 1024.
  return RunHost(all, {{"LD_PRELOAD", kFakeTimeLibrary},
                       {"FAKETIME", "@2026-12-22 12:00:00"},
                       {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
                       {"ASAN_OPTIONS", asan},
                       {"TZ", "UTC"},
                       {kCapVariable, ""}});
}

TEST(HvxhostDemoTest, EveryRecordIsTiedToTheLogThatHvxhostPrinted) {
  // One request names all three classes, so the paths in the associations can be compared with
  // those printed for logs and records in the same run.
  const TRunResult run =
      RunOnDemo({"--format", "json", kMessageLogClass, kRecordClass, kAssociationClass});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");

  std::map<std::string, std::string> logPaths;  // Name -> path
  std::vector<nlohmann::json> records;
  std::vector<nlohmann::json> associations;
  Strings classOrder;
  for (const std::string& line : SplitLines(run.out)) {
    SCOPED_TRACE(line);
    const nlohmann::json object = nlohmann::json::parse(line);
    const std::string className = object.at("class");
    // A class is noted only when it differs from the line before. A class printed in two separate
    // blocks would therefore stand twice in the list and fail the comparison below.
    if (classOrder.empty() || classOrder.back() != className) classOrder.push_back(className);
    if (className == kMessageLogClass) {
      logPaths[object.at("properties").at("Name")] = object.at("path");
    } else if (className == kRecordClass) {
      records.push_back(object);
    } else {
      // Any other class lands here too; the check of classOrder after the loop rules that out.
      associations.push_back(object);
    }
  }
  EXPECT_EQ(classOrder, (Strings{kMessageLogClass, kRecordClass, kAssociationClass}));
  EXPECT_EQ(logPaths.size(), 5u);

  // The demo's logs: current lines plus those of the rotated files that the logrotate
  // configuration names.
  const std::map<std::string, std::size_t> perLog = {{"/var/log/messages", 9 + 6 + 6 + 6},
                                                     {"/var/log/secure", 5 + 4},
                                                     {"/var/log/maillog", 4},
                                                     {"/var/log/cron", 4 + 3},
                                                     {"/var/log/boot.log", 4 + 3}};
  std::map<std::string, std::size_t> counted;
  std::set<std::string> finished;  // logs whose records are over
  std::string previousLog;
  std::string previousStamp;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const nlohmann::json& properties = records[i].at("properties");
    const std::string log = properties.at("LogName");
    const std::string stamp = properties.at("MessageTimestamp");
    SCOPED_TRACE(log + " record " + std::to_string(i + 1));
    // The number runs on from one log to the next and does not restart, so it equals the position
    // in the whole output. It is a string in the JSON.
    EXPECT_EQ(properties.at("RecordID"), std::to_string(i + 1));
    if (log != previousLog) {
      EXPECT_EQ(finished.count(log), 0u) << "records of one log stand together";
      // With the order messages, secure, messages, the third record would find its log already in
      // this set. At the first record previousLog is still empty, and the empty name put in here
      // matches no expected log.
      finished.insert(previousLog);
    } else {
      // The stamps are compared as text, which is time order only while they share one fixed-width
      // form and one offset. Equal stamps are allowed.
      EXPECT_LE(stamp, previousStamp) << "newest first";
    }
    ++counted[log];
    previousLog = log;
    previousStamp = stamp;
  }
  // Comparing whole maps also catches a log without records and a log that is not expected.
  EXPECT_EQ(counted, perLog);

  // This must be fatal: the loop below uses one index for both lists and would read past the end
  // of records.
  ASSERT_EQ(associations.size(), records.size());
  for (std::size_t i = 0; i < associations.size(); ++i) {
    SCOPED_TRACE("association " + std::to_string(i + 1));
    const nlohmann::json& properties = associations[i].at("properties");
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties.at("LogRecord"), records[i].at("path"));
    const std::string log = records[i].at("properties").at("LogName");
    // at() throws on an unknown key, so a missing log has to stop the test here.
    ASSERT_EQ(logPaths.count(log), 1u);
    EXPECT_EQ(properties.at("MessageLog"), logPaths.at(log));
  }
}

// On a mismatch the output is kept beside the golden file's name in the temporary directory,
// and the message names the first line that differs.
TEST(HvxhostDemoTest, WholeMofOutputMatchesTheGoldenFile) {
  const TRunResult run = RunOnDemo({});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string golden = ReadTestData("records_e2e/demo.mof");
  // EXPECT_EQ would print both whole texts on a mismatch; the code below names one line instead.
  if (run.out == golden) return;

  const std::string actualPath =
      (std::filesystem::temp_directory_path() / "records_e2e_demo.mof.actual").string();
  // Binary mode keeps the bytes as hvxhost wrote them. The unnamed stream closes at the end of the
  // statement, so the file is complete before the message points to it.
  std::ofstream(actualPath, std::ios::binary) << run.out;
  const Strings expected = SplitLines(golden);
  const Strings actual = SplitLines(run.out);
  // Counts from 0, hence the + 1 in the message. If one text is the beginning of the other, the
  // loop stops at the shorter one's end, which is then shown as "(end of file)".
  std::size_t line = 0;
  while (line < expected.size() && line < actual.size() && expected[line] == actual[line]) ++line;
  ADD_FAILURE() << "hvxhost --root examples/sysroot differs from tests/data/records_e2e/demo.mof"
                << " first at line " << line + 1
                << ":\n  expected: " << (line < expected.size() ? expected[line] : "(end of file)")
                << "\n  actual:   " << (line < actual.size() ? actual[line] : "(end of file)")
                << "\nSee: diff -u " << SourceDir() << "/tests/data/records_e2e/demo.mof "
                << actualPath;
}

}  // namespace
