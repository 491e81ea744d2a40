// A whole small system tree through one full request: the input is cut into files, written
// into one temporary tree (kept for the process, rewritten per input), and the three classes
// are collected in order by the real collector (TEventLog on the kit's namespace), as the
// dispatcher runs them.
//
// The input holds up to seven sections separated by a line "%%file%%" (kSeparator: the line
// feed before it belongs to the separator, not to the section), written in this order to:
//   /etc/syslog.conf, /etc/logrotate.conf, /etc/logrotate.d/syslog, /var/log/messages,
//   /var/log/messages.1, /var/log/messages.2.gz (raw bytes: a real gzip stream or anything),
//   /var/log/secure.
// A section that the input does not reach leaves its file absent. The record cap
// (HVX_EVENTLOG_MAX) is unset (1024) when the input's size is a multiple of 3, otherwise 1 +
// the size modulo 32: caps below and above the few lines of a fuzzed log, so that both the
// truncation and the reading of rotated files are reached often.
//
// Checked: no exception escapes a collector; no file gets more records than the cap for each
// time that the log file list names it (one message-log instance each); every association
// refers to a committed message log and a committed record, the record's log is that message
// log, and every record whose log is listed has its association; every committed instance
// comes out of hvxhost's JSON Lines format as one line that nlohmann/json accepts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "fuzzsupport.h"
#include "hostcontrol.h"
#include "hostkit.h"
#include "oracle.h"
#include "output.h"
#include "schema/eventlogschema.h"
#include "teventlog.h"

namespace {

using eventlog_schema::kAssociationClass;
using eventlog_schema::kMessageLogClass;
using eventlog_schema::kRecordClass;
using hvxfuzz::Printable;
using NQORHVX20::ICIMInstance;

const std::string_view kSeparator = "\n%%file%%\n";
const char* const kFiles[] = {"/etc/syslog.conf",  "/etc/logrotate.conf", "/etc/logrotate.d/syslog",
                              "/var/log/messages", "/var/log/messages.1", "/var/log/messages.2.gz",
                              "/var/log/secure"};

struct TFixture {
  hvxkit::TTempTree tree;
  // PATH for the uncompress command: the decompressors only (see hvxfuzz::FenceIn).
  hvxkit::TTempTree bin;

  TFixture() {
    tree.MakeDir("/etc/logrotate.d");
    tree.MakeDir("/var/log");
    for (const char* tool : {"gunzip", "gzip"}) {
      for (const char* dir : {"/usr/bin/", "/bin/"}) {
        const std::string target = std::string(dir) + tool;
        if (access(target.c_str(), X_OK) != 0) continue;
        bin.Symlink(target, tool);
        break;
      }
    }
    setenv("PATH", bin.Path().c_str(), 1);
  }
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

void WriteTree(const TFixture& fixture, std::string_view input) {
  for (const char* file : kFiles) unlink(fixture.tree.Abs(file).c_str());
  std::size_t start = 0;
  for (const char* file : kFiles) {
    if (start > input.size()) break;
    std::size_t end = input.find(kSeparator, start);
    if (end == std::string_view::npos) end = input.size();
    fixture.tree.Write(file, std::string(input.substr(start, end - start)));
    start = end + kSeparator.size();
  }
}

std::string Text(const ICIMInstance& instance, const char* name) {
  return hvxkit::THostKit::Property(instance, name);
}

std::string Path(const ICIMInstance& instance) {
  return instance.GetReference(NQORHVX20::PropertyMap()).ToString();
}

void CheckInstances(const hvxkit::THostKit& kit, uint64_t cap, const std::string& input) {
  const auto logs = kit.Committed(kMessageLogClass);
  const auto records = kit.Committed(kRecordClass);
  const auto associations = kit.Committed(kAssociationClass);

  std::map<std::string, uint64_t> listed;  // log name -> times listed
  std::map<std::string, std::string> logByPath;
  for (const auto& log : logs) {
    ++listed[Text(*log, "Name")];
    logByPath[Path(*log)] = Text(*log, "Name");
  }

  std::map<std::string, uint64_t> perLog;
  std::map<std::string, std::string> recordLogByPath;
  uint64_t associable = 0;
  for (const auto& record : records) {
    const std::string logName = Text(*record, "LogName");
    ++perLog[logName];
    recordLogByPath[Path(*record)] = logName;
    if (listed.count(logName) != 0) ++associable;
  }
  for (const auto& [logName, count] : perLog) {
    const auto times = listed.find(logName);
    HVX_FUZZ_CHECK(times != listed.end(), "records of the unlisted log '" + Printable(logName) +
                                              "' from " + Printable(input));
    HVX_FUZZ_CHECK(count <= cap * times->second,
                   std::to_string(count) + " records of '" + Printable(logName) + "', cap " +
                       std::to_string(cap) + ", from " + Printable(input));
  }

  for (const auto& association : associations) {
    const std::string logPath = Text(*association, "MessageLog");
    const std::string recordPath = Text(*association, "LogRecord");
    const auto log = logByPath.find(logPath);
    const auto record = recordLogByPath.find(recordPath);
    HVX_FUZZ_CHECK(log != logByPath.end(), "association to no message log: " + Printable(logPath) +
                                               " from " + Printable(input));
    HVX_FUZZ_CHECK(
        record != recordLogByPath.end(),
        "association to no record: " + Printable(recordPath) + " from " + Printable(input));
    HVX_FUZZ_CHECK(record->second == log->second, "record of '" + Printable(record->second) +
                                                      "' tied to '" + Printable(log->second) +
                                                      "' from " + Printable(input));
  }
  HVX_FUZZ_CHECK(associations.size() == associable,
                 std::to_string(associations.size()) + " associations for " +
                     std::to_string(associable) + " records of listed logs from " +
                     Printable(input));
}

void CheckJsonLines(const hvxkit::THostKit& kit, const std::string& input) {
  for (const auto& instance : kit.Namespace()->GetAllCommitted()) {
    std::string line;
    hvxhost::AppendInstance(line, *instance, hvxhost::EFormat::eJson);
    HVX_FUZZ_CHECK(!line.empty() && line.find('\n') == line.size() - 1,
                   Printable(line) + " from " + Printable(input));
    HVX_FUZZ_CHECK(hvxfuzz::JsonAccepted(line), Printable(line) + " from " + Printable(input));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hvxfuzz::UseZoneWithTransitions();
  Fixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFixture& fixture = Fixture();
  const std::string input(reinterpret_cast<const char*>(data), size);
  WriteTree(fixture, input);

  uint64_t cap = 1024;
  if (size % 3 == 0) {
    unsetenv("HVX_EVENTLOG_MAX");
  } else {
    cap = 1 + size % 32;
    setenv("HVX_EVENTLOG_MAX", std::to_string(cap).c_str(), 1);
  }

  hvxkit::THostKit kit;
  kit.SetRoot(fixture.tree.Path());
  hvxfuzz::FenceIn(kit);
  for (const char* className : {kMessageLogClass, kRecordClass, kAssociationClass}) {
    hvxfuzz::NoEscape(className, [&] {
      TEventLog collector(kit.Class(className), kit.Provider());
      collector.GetCIMInstances();
    });
  }
  CheckInstances(kit, cap, input);
  CheckJsonLines(kit, input);
  // HVX_FUZZ_VERBOSE=1: what one input produced, to see what a corpus entry exercises.
  if (std::getenv("HVX_FUZZ_VERBOSE") != nullptr) {
    std::fprintf(stderr, "cap %llu: %zu logs, %zu records, %zu associations, %zu host calls\n",
                 static_cast<unsigned long long>(cap), kit.Committed(kMessageLogClass).size(),
                 kit.Committed(kRecordClass).size(), kit.Committed(kAssociationClass).size(),
                 kit.Calls().size());
    for (const hvxkit::THostCall& call : kit.Calls()) {
      if (call.operation.rfind("TOSSpecific::", 0) == 0)
        std::fprintf(stderr, "  %s %s\n", call.operation.c_str(), Printable(call.argument).c_str());
    }
    for (const std::string& message : kit.Messages())
      std::fprintf(stderr, "  log: %s\n", Printable(message).c_str());
  }
  HVX_FUZZ_CHECK(kit.AssertionCount() == 0, "empty handles reported from " + Printable(input));
  return 0;
}
