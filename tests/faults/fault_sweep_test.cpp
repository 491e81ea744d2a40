// The Nth-failure sweep: one full request for the three classes over the fixture tree, with
// the k-th host call of the request failing, for every k from 1 to the number of calls a
// clean request makes. Each k must end in the outcome that the failure rules promise for the
// failing call: which messages appear, which instances survive, and which later classes are
// still served. The table of k, call and outcome goes to standard output.
//
// HVX_SWEEP_STEP=n sweeps only every n-th k (the memory-checker run uses it to stay short).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sweep_common.h"

namespace {

using faults::eAssociation;
using faults::eMessageLog;
using faults::eRecord;
using faults::kClassNames;
using faults::TRecordText;
using faults::TRun;
using hvxkit::THostCall;
using hvxkit::THostKit;
using NQORHVX20::ILogger;

const char kInjected[] = "injected failure";
const char kFallbackStamp[] = "19700101120000.000000";

// The fixture's logs as the request lists them, with the records each of their files gives.
struct TFixtureLog {
  std::string path;
  std::size_t current;                                       // records of the current file
  std::vector<std::pair<std::string, std::size_t>> rotated;  // rotated file, its records
  bool rotationIncluded;  // its rotation block stands in an included file, not the main one
};

const std::vector<TFixtureLog>& FixtureLogs() {
  static const std::vector<TFixtureLog> logs = {
      {"/var/log/messages", 3, {{"/var/log/messages.1", 2}, {"/var/log/messages.2.gz", 2}}, true},
      {"/var/log/secure", 2, {{"/var/log/secure.1", 1}}, false},
      {"/var/log/cron", 2, {{"/var/log/cron.2.gz", 1}}, true},
  };
  return logs;
}

std::size_t RotatedRecords(const TFixtureLog& log) {
  std::size_t total = 0;
  for (const auto& file : log.rotated) total += file.second;
  return total;
}

// Records of rotation number `name` ("/var/log/messages.2", with or without ".gz"): the
// rotated file of that number, compressed or not.
std::size_t RecordsOfNumber(const TFixtureLog& log, const std::string& name) {
  std::string plain = name;
  if (plain.size() > 3 && plain.compare(plain.size() - 3, 3, ".gz") == 0)
    plain.erase(plain.size() - 3);
  for (const auto& file : log.rotated) {
    if (file.first == plain || file.first == plain + ".gz") return file.second;
  }
  return 0;
}

struct TMessage {
  int severity;
  std::string text;
  bool prefix = false;  // the logged text only has to begin with `text`
};

struct TExpectation {
  std::string outcome;
  bool escapes = false;
  std::array<std::size_t, 3> counts{};
  std::vector<TMessage> messages;  // every Error, Warning and Status message, in order
  long fallbackRecord = -1;        // the record that keeps only the fallback time stamp
};

bool IsGeneration(const std::string& operation) {
  return operation == "ICIMClass::CreateInstance" ||
         operation == "ICIMInstance::SetPropertyValue" || operation == "ICIMClass::GetName" ||
         operation == "ICIMInstance::Commit";
}

// Where each class's handling begins in a clean run's calls, and the landmarks inside it.
struct TCleanRun {
  TRun run;
  std::vector<std::string> dispatched;      // the classes of the kit's dispatch markers
  std::array<std::size_t, 3> dispatch{};    // index of the dispatcher's GetName
  std::array<std::size_t, 2> branchName{};  // index of the collection driver's GetName
  std::size_t enumerationEnd = 0;           // index of the association's last enumeration
  std::map<std::string, std::size_t> recordsPerLog;
};

TCleanRun AnalyseClean(const TRun& run) {
  TCleanRun clean{run, {}, {}, {}, 0, {}};
  // A class's handling begins with the dispatcher's question for its name: the last host call
  // before the kit's marker of that class.
  std::size_t hostCalls = 0;
  for (const THostCall& entry : run.callRecord) {
    if (entry.operation != hvxkit::kDispatchMarker) {
      ++hostCalls;
      continue;
    }
    const std::size_t phase = clean.dispatched.size();
    clean.dispatched.push_back(entry.argument);
    if (phase < 3 && hostCalls > 0) clean.dispatch[phase] = hostCalls - 1;
  }
  const std::vector<THostCall>& calls = run.calls;
  for (int phase = 0; phase < 3; ++phase) {
    const std::size_t end = phase < 2 ? clean.dispatch[phase + 1] : calls.size();
    std::size_t names = 0;
    for (std::size_t i = clean.dispatch[phase]; i < end; ++i) {
      // The dispatcher's, the collector's own, then the collection driver's.
      if (calls[i].operation == "ICIMClass::GetName" && ++names == 3 && phase < 2)
        clean.branchName[phase] = i;
      if (phase == eAssociation && calls[i].operation == "ICIMClass::EnumerateInstances")
        clean.enumerationEnd = i;
    }
  }
  for (const TRecordText& record : run.records) ++clean.recordsPerLog[record.logName];
  return clean;
}

void LoseRecords(TExpectation& e, std::size_t lost) {
  e.counts[eRecord] -= lost;
  e.counts[eAssociation] -= lost;
}

void Contained(TExpectation& e, int phase) {
  e.outcome = "collector contained: unknown exception";
  e.messages.push_back({ILogger::eError, "Eventlog threw unknown exception"});
  e.counts[phase] = 0;
  e.counts[eAssociation] = 0;
}

// The outcome that the failure rules promise when the call at `index` of the clean run fails.
TExpectation Expect(const TCleanRun& clean, std::size_t index) {
  const std::vector<THostCall>& calls = clean.run.calls;
  const std::string& op = calls[index].operation;
  const std::string& arg = calls[index].argument;
  TExpectation e;
  e.counts = clean.run.counts;
  int phase = 0;
  for (int p = 0; p < 3; ++p) {
    if (clean.dispatch[p] <= index) phase = p;
  }
  const std::string className = kClassNames[phase];
  auto countInPhase = [&](const std::string& operation) {
    std::size_t n = 0;
    for (std::size_t i = clean.dispatch[phase]; i <= index; ++i)
      n += calls[i].operation == operation ? 1 : 0;
    return n;
  };

  if (index == clean.dispatch[phase]) {
    e.outcome = "escapes GetData";
    e.escapes = true;
    for (int p = phase; p < 3; ++p) e.counts[p] = 0;
    return e;
  }
  if (index == clean.dispatch[phase] + 1) {
    Contained(e, phase);
    return e;
  }

  if (phase == eAssociation) {
    if (index <= clean.enumerationEnd) {
      e.outcome = "associations given up with Status message";
      e.messages.push_back(
          {ILogger::eStatus, "Eventlog association encountered an error" + std::string(7, '\t') +
                                 " enumerating CIM instances for QORXA_LinuxMessageLog OR "
                                 "QORXA_LinuxEventLogRecord Error Code: " +
                                 kInjected});
      e.counts[eAssociation] = 0;
    } else {
      e.outcome = "association skipped silently";
      e.counts[eAssociation] -= 1;
    }
    return e;
  }

  if (arg == "/etc/syslog.conf") {
    e.outcome = "no syslog configuration: class empty, no message";
    e.counts[phase] = 0;
    e.counts[eAssociation] = 0;
    return e;
  }
  if (index < clean.branchName[phase]) {
    // The existence tests of the log file candidates let their failure through.
    if (op == "TOSSpecific::FileExists")
      Contained(e, phase);
    else
      e.outcome = "UNCLASSIFIED";
    return e;
  }
  if (index == clean.branchName[phase]) {
    Contained(e, phase);
    return e;
  }
  if (IsGeneration(op) && countInPhase("ICIMClass::CreateInstance") > 0) {
    const std::size_t instance = countInPhase("ICIMClass::CreateInstance") - 1;
    e.outcome = "instance lost with Status message";
    e.messages.push_back({ILogger::eStatus, "Eventlog encountered an error" + std::string(9, '\t') +
                                                "generating CIM instances for " + className +
                                                " Error Code: " + kInjected});
    e.counts[phase] -= 1;
    if (phase == eMessageLog) {
      const std::string& lost = FixtureLogs()[instance].path;
      e.counts[eAssociation] -= clean.recordsPerLog.at(lost);
    } else {
      e.counts[eAssociation] -= 1;
    }
    return e;
  }
  if (phase != eRecord) {
    e.outcome = "UNCLASSIFIED";
    return e;
  }

  // The record branch: logrotate configuration, logs, rotated logs, time stamps.
  if (arg == "/etc/logrotate.conf") {
    e.outcome = "rotation unknown: current files only, Status message";
    e.messages.push_back(
        {ILogger::eStatus,
         std::string("Reading Logrotate configuration file returned exception ") + kInjected});
    for (const TFixtureLog& log : FixtureLogs()) LoseRecords(e, RotatedRecords(log));
    return e;
  }
  if (arg == "/etc/logrotate.d") {
    e.outcome = "included rotation lost with Warning";
    e.messages.push_back(
        {ILogger::eWarning, std::string("TOSSpecific throws exception ") + kInjected});
    for (const TFixtureLog& log : FixtureLogs()) {
      if (log.rotationIncluded) LoseRecords(e, RotatedRecords(log));
    }
    return e;
  }
  if (arg.rfind("/etc/logrotate.d/", 0) == 0) {
    const std::string entry = arg.substr(arg.rfind('/') + 1);
    e.messages.push_back({ILogger::eWarning, "Reading Logrotate configuration file " + entry +
                                                 " returned exception " + kInjected});
    if (entry == "syslog") {
      e.outcome = "included rotation lost with Warning";
      for (const TFixtureLog& log : FixtureLogs()) {
        if (log.rotationIncluded) LoseRecords(e, RotatedRecords(log));
      }
    } else {
      e.outcome = "included file skipped with Warning";
    }
    return e;
  }
  if (op == "TCIMDateTime::Set") {
    const std::size_t record = countInPhase("TCIMDateTime::Set") - 1;
    if (clean.run.records.at(record).timestamp.rfind(kFallbackStamp, 0) == 0) {
      // The fallback date-time itself failed: nothing is left to fall back on.
      Contained(e, phase);
    } else {
      e.outcome = "record keeps the fallback time stamp, Status message";
      e.messages.push_back({ILogger::eStatus, "Eventlog: Bad date", true});
      e.fallbackRecord = static_cast<long>(record);
    }
    return e;
  }
  std::string rotatedFile = arg;
  if (op == "TOSSpecific::SpawnProcess") rotatedFile = calls.at(index - 1).argument;
  for (const TFixtureLog& log : FixtureLogs()) {
    if (arg == log.path) {
      e.outcome = "file skipped with Status message";
      e.messages.push_back({ILogger::eStatus, "Could not read data from file " + log.path});
      LoseRecords(e, log.current + RotatedRecords(log));
      return e;
    }
    if (rotatedFile.rfind(log.path + ".", 0) != 0) continue;
    const bool compressedStep = op == "TOSSpecific::SpawnProcess" ||
                                rotatedFile.compare(rotatedFile.size() - 3, 3, ".gz") == 0;
    // A compressed file's warning names the log's base path; a plain one its own name.
    e.messages.push_back({ILogger::eWarning, "Reading rotated log file " +
                                                 (compressedStep ? log.path : arg) +
                                                 " returned exception " + kInjected});
    const std::size_t lost = RecordsOfNumber(log, rotatedFile);
    e.outcome =
        lost > 0 ? "rotated file skipped with Warning" : "missing rotated file: Warning only";
    LoseRecords(e, lost);
    return e;
  }
  e.outcome = "UNCLASSIFIED";
  return e;
}

std::string Visible(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\t' ? std::string("\\t") : std::string(1, c);
  return out;
}

// The run's Error, Warning and Status messages against the expected ones, in order.
void ExpectMessages(const TRun& run, const std::vector<TMessage>& expected) {
  std::vector<hvxkit::TLogEntry> seen;
  for (const hvxkit::TLogEntry& entry : run.logs) {
    if (entry.severity >= ILogger::eError && entry.severity <= ILogger::eStatus)
      seen.push_back(entry);
  }
  std::ostringstream listing;
  for (const auto& entry : seen)
    listing << "  " << entry.severity << " " << Visible(entry.message) << "\n";
  ASSERT_EQ(seen.size(), expected.size()) << listing.str();
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].severity, expected[i].severity) << listing.str();
    if (expected[i].prefix) {
      EXPECT_EQ(seen[i].message.rfind(expected[i].text, 0), 0u) << listing.str();
    } else {
      EXPECT_EQ(seen[i].message, expected[i].text) << listing.str();
    }
  }
}

// The call as the table shows it; a command run names the file it was run for.
std::string Describe(const std::vector<THostCall>& calls, std::size_t index) {
  const THostCall& call = calls[index];
  std::string text = call.operation + "(" + call.argument;
  if (call.operation == "TOSSpecific::SpawnProcess" && index > 0)
    text += " -c " + calls[index - 1].argument;
  return text + ")";
}

std::vector<TRecordText> WithoutStamps(std::vector<TRecordText> records) {
  for (TRecordText& record : records) record.timestamp.clear();
  return records;
}

std::size_t SweepStep() {
  const char* text = std::getenv("HVX_SWEEP_STEP");
  const long step = text ? std::atol(text) : 1;
  return step > 0 ? static_cast<std::size_t>(step) : 1;
}

class FaultSweepTest : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("HVX_EVENTLOG_MAX"); }
};

// The clean run is the yardstick: every count the sweep expects is derived from it and the
// fixture table, so both must agree first.
TEST_F(FaultSweepTest, CleanRunMatchesTheFixture) {
  const TRun run = faults::RunRequest([](THostKit&) {});
  EXPECT_FALSE(run.escaped) << run.escapeText;
  std::size_t records = 0;
  const TCleanRun clean = AnalyseClean(run);
  for (const TFixtureLog& log : FixtureLogs()) {
    SCOPED_TRACE(log.path);
    const std::size_t expected = log.current + RotatedRecords(log);
    EXPECT_EQ(clean.recordsPerLog.count(log.path) ? clean.recordsPerLog.at(log.path) : 0, expected);
    records += expected;
  }
  EXPECT_EQ(run.counts[eMessageLog], FixtureLogs().size());
  EXPECT_EQ(run.counts[eRecord], records);
  EXPECT_EQ(run.counts[eAssociation], records);
  ExpectMessages(run, {});
  EXPECT_EQ(run.assertions, 0u);
  // One marker per class, each right after the dispatcher asked the class for its name, and
  // none of them among the host calls.
  ASSERT_EQ(clean.dispatched,
            (std::vector<std::string>{kClassNames[0], kClassNames[1], kClassNames[2]}));
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(kClassNames[c]);
    EXPECT_EQ(run.calls.at(clean.dispatch[c]).operation, "ICIMClass::GetName");
    EXPECT_EQ(run.calls.at(clean.dispatch[c]).argument, kClassNames[c]);
  }
  std::vector<THostCall> withoutMarkers;
  for (const THostCall& entry : run.callRecord) {
    if (entry.operation != hvxkit::kDispatchMarker) withoutMarkers.push_back(entry);
  }
  EXPECT_EQ(withoutMarkers.size(), run.calls.size());
  EXPECT_TRUE(std::equal(withoutMarkers.begin(), withoutMarkers.end(), run.calls.begin(),
                         run.calls.end(), [](const THostCall& a, const THostCall& b) {
                           return a.operation == b.operation && a.argument == b.argument;
                         }));
  EXPECT_GT(clean.dispatch[eRecord], 0u);
  EXPECT_GT(clean.dispatch[eAssociation], clean.dispatch[eRecord]);
  EXPECT_GT(clean.enumerationEnd, clean.dispatch[eAssociation]);
  // Small enough to sweep in seconds.
  EXPECT_LT(run.calls.size(), 500u);
}

TEST_F(FaultSweepTest, EveryFailingCallHasItsPromisedOutcome) {
  const TCleanRun clean = AnalyseClean(faults::RunRequest([](THostKit&) {}));
  const std::size_t total = clean.run.calls.size();
  ASSERT_GT(total, 0u);
  RecordProperty("injection_points", static_cast<int>(total));
  std::map<std::string, std::size_t> outcomes;
  std::cout << "  k | failing call | class | outcome\n";
  for (std::size_t k = 1; k <= total; k += SweepStep()) {
    const THostCall& call = clean.run.calls[k - 1];
    const TExpectation e = Expect(clean, k - 1);
    const std::string phaseName = kClassNames[k - 1 >= clean.dispatch[2]   ? 2
                                              : k - 1 >= clean.dispatch[1] ? 1
                                                                           : 0];
    std::cout << std::setw(3) << k << " | " << Describe(clean.run.calls, k - 1) << " | "
              << phaseName << " | " << e.outcome << "\n";
    ++outcomes[e.outcome];
    SCOPED_TRACE("k=" + std::to_string(k) + " " + call.operation + "(" + call.argument + ")");
    ASSERT_NE(e.outcome, "UNCLASSIFIED");

    const TRun run = faults::RunRequest([k](THostKit& kit) { kit.FailNthCall(k); });
    // The same calls up to the failing one: the sweep hits the call it names.
    ASSERT_GE(run.calls.size(), k);
    EXPECT_EQ(run.calls[k - 1].operation, call.operation);
    EXPECT_EQ(run.calls[k - 1].argument, call.argument);

    EXPECT_EQ(run.escaped, e.escapes) << run.escapeText;
    EXPECT_EQ(run.counts, e.counts);
    ExpectMessages(run, e.messages);
    EXPECT_EQ(run.assertions, 0u);
    EXPECT_EQ(faults::CountMessages(run, faults::kNormalExit), e.escapes ? 0u : 1u);
    if (e.escapes) {
      // The classes after the failing one are not handled at all.
      for (std::size_t c = 0; c < 3; ++c) {
        const bool reached = clean.dispatch[c] <= k - 1;
        EXPECT_EQ(faults::CountMessages(run, faults::ReceivedMessage(kClassNames[c])),
                  reached && clean.dispatch[c] != k - 1 ? 1u : 0u)
            << kClassNames[c];
      }
    }
    // Nothing corrupted: the records that survive are records of the clean run, in order.
    if (e.fallbackRecord >= 0) {
      ASSERT_EQ(run.records.size(), clean.run.records.size());
      EXPECT_EQ(run.records[e.fallbackRecord].timestamp.rfind(kFallbackStamp, 0), 0u);
      EXPECT_EQ(WithoutStamps(run.records), WithoutStamps(clean.run.records));
    } else {
      EXPECT_TRUE(faults::IsSubsequence(run.records, clean.run.records));
    }
  }
  std::cout << "injection points: " << total << "\n";
  for (const auto& [outcome, count] : outcomes)
    std::cout << "  " << count << " x " << outcome << "\n";
}

// Failing the k-th call and every k-th one after it: faults pile up across classes, and
// wherever they land the request ends in order, with nothing but clean records left.
TEST_F(FaultSweepTest, RepeatedFailuresLeaveOnlyCleanRecords) {
  const TCleanRun clean = AnalyseClean(faults::RunRequest([](THostKit&) {}));
  for (const std::size_t k : {3u, 5u, 11u, 29u, 47u, 97u, 151u}) {
    SCOPED_TRACE("every " + std::to_string(k) + "th call from " + std::to_string(k));
    const TRun run = faults::RunRequest([k](THostKit& kit) { kit.FailEveryNthCallFrom(k, k); });
    std::cout << "failing every " << std::setw(3) << k << "-th call from the " << k
              << "-th: " << (run.escaped ? "escapes GetData" : "request completes")
              << ", instances " << run.counts[0] << "/" << run.counts[1] << "/" << run.counts[2]
              << " of " << clean.run.counts[0] << "/" << clean.run.counts[1] << "/"
              << clean.run.counts[2] << "\n";
    if (run.escaped) {
      // Only the dispatcher's own question for a class name may let a failure through.
      ASSERT_FALSE(run.calls.empty());
      EXPECT_EQ(run.calls.size() % k, 0u);
      EXPECT_EQ(run.calls.back().operation, "ICIMClass::GetName");
    }
    EXPECT_EQ(faults::CountMessages(run, faults::kNormalExit), run.escaped ? 0u : 1u);
    EXPECT_EQ(run.assertions, 0u);
    for (std::size_t c = 0; c < 3; ++c) EXPECT_LE(run.counts[c], clean.run.counts[c]);
    EXPECT_TRUE(
        faults::IsSubsequence(WithoutStamps(run.records), WithoutStamps(clean.run.records)));
  }
}

bool ReturnsHandle(const std::string& operation) {
  return operation == "ICIMNamespace::GetClass" || operation == "ICIMClass::GetNamespace" ||
         operation == "ICIMClass::CreateInstance" || operation == "ICIMInstance::GetClass" ||
         operation == "ICIMInstance::GetProperty" || operation == "TRootObject::GetPluginManager";
}

// Makes the `target`-th handle-returning host call return an empty handle. The kit can empty
// calls by name only, so the sweep counts them itself.
struct TEmptyNthHandle {
  std::size_t target;
  std::size_t seen = 0;
  NQORHVX20::EHookAction operator()(const char* operation, const std::string&) {
    if (!ReturnsHandle(operation)) return NQORHVX20::EHookAction::eProceed;
    return ++seen == target ? NQORHVX20::EHookAction::eReturnEmpty
                            : NQORHVX20::EHookAction::eProceed;
  }
};

// What an empty handle from the call at `index` of the clean run costs: the item it was for,
// or, for the association's namespace and classes, the whole association run.
std::array<std::size_t, 3> CountsWithEmptyHandle(const TCleanRun& clean, std::size_t index) {
  const std::vector<THostCall>& calls = clean.run.calls;
  const THostCall& call = calls[index];
  std::array<std::size_t, 3> counts = clean.run.counts;
  int phase = 0;
  for (int p = 0; p < 3; ++p) {
    if (clean.dispatch[p] <= index) phase = p;
  }
  if (call.operation == "ICIMClass::CreateInstance") {
    counts[phase] -= 1;
    if (phase == eMessageLog) {
      std::size_t instance = 0;
      for (std::size_t i = clean.dispatch[0]; i < index; ++i)
        instance += calls[i].operation == call.operation ? 1 : 0;
      counts[eAssociation] -= clean.recordsPerLog.at(FixtureLogs()[instance].path);
    } else if (phase == eRecord) {
      counts[eAssociation] -= 1;
    }
  } else if (call.operation == "ICIMClass::GetNamespace" ||
             call.operation == "ICIMNamespace::GetClass") {
    counts[eAssociation] = 0;
  } else if (call.operation == "ICIMInstance::GetProperty") {
    // A record without its log name is left out; so is one whose log's name is unreadable
    // (the log found is the one whose reference the clean run asked for next).
    const bool matchingLog = call.argument == "Name" && index + 2 < calls.size() &&
                             calls[index + 2].operation == "ICIMInstance::GetReference" &&
                             calls[index + 2].argument == kClassNames[eMessageLog];
    if (call.argument == "LogName" || matchingLog) counts[eAssociation] -= 1;
  }
  return counts;
}

TEST_F(FaultSweepTest, EveryEmptyHandleIsReportedOnceAndNeverCalled) {
  const TCleanRun clean = AnalyseClean(faults::RunRequest([](THostKit&) {}));
  std::vector<std::size_t> handleCalls;
  for (std::size_t i = 0; i < clean.run.calls.size(); ++i) {
    if (ReturnsHandle(clean.run.calls[i].operation)) handleCalls.push_back(i);
  }
  ASSERT_FALSE(handleCalls.empty());
  RecordProperty("empty_handle_points", static_cast<int>(handleCalls.size()));
  std::cout << "empty-handle points: " << handleCalls.size() << "\n";
  for (std::size_t h = 1; h <= handleCalls.size(); h += SweepStep()) {
    const std::size_t index = handleCalls[h - 1];
    SCOPED_TRACE("empty handle " + std::to_string(h) + " at " + Describe(clean.run.calls, index));
    const TRun run = faults::RunRequest(
        [h](THostKit&) { NQORHVX20::SetHostCallObserver(TEmptyNthHandle{h}); }, false);
    EXPECT_FALSE(run.escaped) << run.escapeText;
    EXPECT_EQ(run.assertions, 1u);
    ExpectMessages(run, {{ILogger::eError, "assertion failed: px != 0", true}});
    EXPECT_EQ(run.counts, CountsWithEmptyHandle(clean, index));
    EXPECT_EQ(faults::CountMessages(run, faults::kNormalExit), 1u);
    EXPECT_TRUE(faults::IsSubsequence(run.records, clean.run.records));
  }
}

}  // namespace
