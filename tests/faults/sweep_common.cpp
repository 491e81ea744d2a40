/*
 * Drives a freshly loaded plug-in through a request and copies what it did into a TRun, which the
 * sweeps then count and compare. The caller's faults are armed after the info handle is given and
 * the recordings are cleared, so set-up calls are neither recorded nor hit. The kit is built
 * before the library and outlives it. Results go into plain strings and counts while the library
 * is loaded.
 */
#include "sweep_common.h"

#include <gtest/gtest.h>

#include <memory>

namespace faults {

using NQORHVX20::ICIMClass;
using NQORHVX20::THVXException;

const char* const kClassNames[3] = {"QORXA_LinuxMessageLog", "QORXA_LinuxEventLogRecord",
                                    "QORXA_RecordInEventLog"};

const char kNormalExit[] = "TEventLogCallbacks::GetData - Normal exit from plugin.";

bool TRecordText::operator==(const TRecordText& other) const {
  return logName == other.logName && hostName == other.hostName && source == other.source &&
         message == other.message && timestamp == other.timestamp;
}

std::string FixtureRoot() { return hvxkit::SourceDir() + "/tests/data/faults"; }

std::string ReceivedMessage(const std::string& className) {
  return "TEventLogCallbacks::GetData - Received request for class " + className + ".";
}

// Counts entries whose whole text equals `text`; a longer message that merely contains it does not
// count.
std::size_t CountMessages(const TRun& run, const std::string& text) {
  std::size_t count = 0;
  for (const hvxkit::TLogEntry& entry : run.logs) count += entry.message == text ? 1 : 0;
  return count;
}

// If the library does not load, the test is marked failed and an otherwise empty TRun comes back,
// so a caller still gets a result with zero counts and no records.
TRun RunRequest(const std::function<void(hvxkit::THostKit&)>& arm, bool kitObserves) {
  TRun run;
  hvxkit::THostKit kit;
  kit.SetRoot(FixtureRoot());
  {
    hvxkit::TPluginLibrary library;
    if (!library.Loaded() || library.Query() == nullptr) {
      ADD_FAILURE() << "the plug-in did not load: " << library.Error();
      return run;
    }
    library.GiveInfoHandle(kit.Provider());
    kit.ClearCalls();
    kit.ClearLogs();
    try {
      if (kitObserves) {
        arm(kit);
        library.GetData(kit, {kClassNames[0], kClassNames[1], kClassNames[2]});
      } else {
        std::vector<std::shared_ptr<ICIMClass>> classes;
        // These lookups come before `arm`, so an observer installed there does not see them.
        for (const char* name : kClassNames) classes.push_back(kit.Class(name));
        arm(kit);
        library.Query()->GetData(kit.Namespace(), classes);
      }
    } catch (const THVXException& error) {
      run.escaped = true;
      run.escapeText = error.GetMessage();
    }
    // Everything is read while the library is still loaded: the values were made by its code.
    for (std::size_t c = 0; c < 3; ++c) run.counts[c] = kit.Committed(kClassNames[c]).size();
    for (const auto& record : kit.Committed(kClassNames[eRecord])) {
      run.records.push_back({hvxkit::THostKit::Property(*record, "LogName"),
                             hvxkit::THostKit::Property(*record, "HostName"),
                             hvxkit::THostKit::Property(*record, "Source"),
                             hvxkit::THostKit::Property(*record, "Message"),
                             hvxkit::THostKit::Property(*record, "MessageTimestamp")});
    }
    run.calls = kit.Calls();
    run.callRecord = kit.CallRecord();
    run.assertions = kit.AssertionCount();
  }
  // Read after the library's scope has closed, so messages logged while it unloads are included.
  run.logs = kit.Logs();
  return run;
}

// One greedy pass: for part {A, C} and whole {A, B, C}, `at` goes 1, 1, 2 and the result is true.
// Part {A, A} against {A} stops at 1 and is false, so duplicates count. An empty part is true.
bool IsSubsequence(const std::vector<TRecordText>& part, const std::vector<TRecordText>& whole) {
  std::size_t at = 0;
  for (const TRecordText& record : whole) {
    if (at < part.size() && part[at] == record) ++at;
  }
  return at == part.size();
}

}  // namespace faults
