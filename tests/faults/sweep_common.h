// Shared by the fault sweeps: one full request for the three event-log classes through the
// real plug-in over the small fixture tree tests/data/faults, and what such a run left behind.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "hostkit.h"

namespace faults {

extern const char* const kClassNames[3];
enum EClass { eMessageLog = 0, eRecord = 1, eAssociation = 2 };

// What one committed record says, without its number and time stamp, which depend on the
// library load and on today's date.
struct TRecordText {
  std::string logName;
  std::string hostName;
  std::string source;
  std::string message;
  std::string timestamp;
  bool operator==(const TRecordText& other) const;
};

struct TRun {
  bool escaped = false;  // a THVXException left GetData
  std::string escapeText;
  std::array<std::size_t, 3> counts{};  // committed instances per class, in kClassNames order
  std::vector<hvxkit::TLogEntry> logs;
  std::vector<hvxkit::THostCall> calls;       // the plug-in's calls during the request
  std::vector<hvxkit::THostCall> callRecord;  // the same with the kit's dispatch markers
  std::vector<TRecordText> records;           // committed records in commit order
  std::size_t assertions = 0;                 // empty-handle reports
};

std::string FixtureRoot();

// Loads the plug-in afresh into a fresh kit rooted at the fixture, gives it the info handle,
// clears the recorded calls, lets `arm` set up faults, and runs one request for the three
// classes. Set `kitObserves` to false when `arm` installs a host-call observer of its own:
// the classes are then looked up before `arm` runs, so that the observer sees only the
// plug-in's calls.
TRun RunRequest(const std::function<void(hvxkit::THostKit&)>& arm, bool kitObserves = true);

// True when `part` is `whole` with some elements left out, the order kept.
bool IsSubsequence(const std::vector<TRecordText>& part, const std::vector<TRecordText>& whole);

// "Received request" and "Normal exit" texts of the dispatcher.
std::string ReceivedMessage(const std::string& className);
extern const char kNormalExit[];

std::size_t CountMessages(const TRun& run, const std::string& text);

}  // namespace faults
