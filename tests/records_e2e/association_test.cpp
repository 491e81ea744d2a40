// MakeAssociation against a host that already holds message logs and records, committed
// here with chosen names: which records get an association with which log, the one-entry
// cache of the last log found, and host failures while enumerating and per record.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hostkit.h"
#include "recordtree.h"
#include "suitehelpers.h"
#include "teventlog.h"

namespace {

using hvxkit::THostKit;
using NQORHVX20::ICIMInstance;
using NQORHVX20::ILogger;
using NQORHVX20::TCIMValue;
using namespace recordtree;

struct TGivenLog {
  std::string name;
  std::string creationClassName = kMessageLogClass;
};

// A record whose "LogName" is the text given, or is never set.
using TGivenRecord = std::optional<std::string>;

// The object paths of what was committed, in commit order.
struct THeld {
  Strings logs;
  Strings records;
};

std::string Commit(const THostKit& kit, const std::string& className,
                   const std::vector<std::pair<std::string, std::string>>& properties) {
  const std::shared_ptr<ICIMInstance> instance =
      kit.Class(className)->CreateInstance(PropertyMap());
  for (const auto& [name, value] : properties) {
    instance->SetPropertyValue(name, TCIMValue(value), PropertyMap());
  }
  instance->Commit(PropertyMap());
  return instance->GetReference(PropertyMap()).ToString();
}

// Commits the logs, then the records (numbered from 1), and forgets the calls made for it.
THeld Hold(THostKit& kit, const std::vector<TGivenLog>& logs,
           const std::vector<TGivenRecord>& records) {
  THeld held;
  for (const TGivenLog& log : logs) {
    held.logs.push_back(Commit(kit, kMessageLogClass,
                               {{"CreationClassName", log.creationClassName}, {"Name", log.name}}));
  }
  int number = 0;
  for (const TGivenRecord& logName : records) {
    std::vector<std::pair<std::string, std::string>> properties = {
        {"CreationClassName", kRecordClass},
        {"LogCreationClassName", kMessageLogClass},
        {"Message", "record " + std::to_string(++number)},
        {"RecordID", std::to_string(number)}};
    if (logName) properties.emplace_back("LogName", *logName);
    held.records.push_back(Commit(kit, kRecordClass, properties));
  }
  kit.ClearCalls();
  return held;
}

bool Associate(const THostKit& kit, bool withInfoHandle = true) {
  TEventLog collector(kit.Class(kAssociationClass), withInfoHandle ? kit.Provider() : nullptr);
  return collector.MakeAssociation(kAssociationClass);
}

// "LogRecord -> MessageLog" of each committed association, which must hold these two
// properties, set in this order.
Strings Associations(const THostKit& kit) {
  Strings result;
  for (const auto& instance : kit.Committed(kAssociationClass)) {
    const auto properties = THostKit::Properties(*instance);
    if (properties.size() != 2 || properties[0].first != "LogRecord" ||
        properties[1].first != "MessageLog") {
      result.push_back("unexpected properties");
      continue;
    }
    result.push_back(properties[0].second + " -> " + properties[1].second);
  }
  return result;
}

// The associations of record i with log j, in the given order.
Strings Pairs(const THeld& held, const std::vector<std::pair<int, int>>& pairs) {
  Strings result;
  for (const auto& [record, log] : pairs) {
    result.push_back(held.records[record] + " -> " + held.logs[log]);
  }
  return result;
}

// The messages of a run besides the Verbose one of each generated instance.
Strings Reported(const THostKit& kit) {
  Strings reported;
  for (const hvxkit::TLogEntry& entry : kit.Logs()) {
    if (entry.severity != ILogger::eVerbose) reported.push_back(entry.message);
  }
  return reported;
}

std::size_t NameReads(const THostKit& kit) {
  std::size_t reads = 0;
  for (const hvxkit::THostCall& call : kit.Calls()) {
    reads += call.operation == "ICIMInstance::GetProperty" && call.argument == "Name" ? 1 : 0;
  }
  return reads;
}

const char kA[] = "/var/log/messages";
const char kB[] = "/var/log/secure";

struct TMatchCase {
  std::string name;
  std::vector<TGivenLog> logs;
  std::vector<TGivenRecord> records;
  std::vector<std::pair<int, int>> associations;  // (record, log)
  std::size_t nameReads;
};

TEST(AssociationTest, RecordsMeetTheLogOfTheirName) {
  // clang-format off
  const TMatchCase cases[] = {
      {"A A A searches the logs once", {{kA}, {kB}}, {kA, kA, kA}, {{0, 0}, {1, 0}, {2, 0}}, 1},
      {"A B A reads each log's name once", {{kA}, {kB}}, {kA, kB, kA},
       {{0, 0}, {1, 1}, {2, 0}}, 2},
      {"B B A A reads the names up to B's, then finds A among them", {{kA}, {kB}},
       {kB, kB, kA, kA}, {{0, 1}, {1, 1}, {2, 0}, {3, 0}}, 2},
      {"an empty or missing LogName meets no log, not even one with an empty Name",
       {{""}, {kA}}, {std::string(), std::nullopt, kA}, {{2, 1}}, 2},
      {"names that differ, if only in case, meet no log; no name is read twice", {{kA}, {kB}},
       {std::string("/var/log/Messages"), std::string("/var/log/messages "),
        std::string("/var/log/cron"), kB},
       {{3, 1}}, 2},
      {"of two logs with the same Name the first is used",
       {{kA, "Other_MessageLog"}, {kA}}, {kA, kA}, {{0, 0}, {1, 0}}, 1},
      {"records but no logs", {}, {kA, kB}, {}, 0},
      {"logs but no records", {{kA}}, {}, {}, 0},
  };
  // clang-format on
  for (const TMatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    THostKit kit;
    const THeld held = Hold(kit, c.logs, c.records);

    EXPECT_EQ(Associate(kit), !c.associations.empty());

    EXPECT_EQ(Associations(kit), Pairs(held, c.associations));
    EXPECT_EQ(NameReads(kit), c.nameReads);
    EXPECT_EQ(Reported(kit), Strings{});
  }
}

TEST(AssociationTest, HostFailureWhileEnumeratingEndsTheRunWithOneMessage) {
  const struct {
    const char* operation;
    const char* argument;
  } failures[] = {
      {"ICIMClass::GetNamespace", ""},
      {"ICIMNamespace::GetClass", kMessageLogClass},
      {"ICIMClass::EnumerateInstances", kMessageLogClass},
      {"ICIMNamespace::GetClass", kRecordClass},
      {"ICIMClass::EnumerateInstances", kRecordClass},
  };
  const std::string message =
      "Eventlog association encountered an error\t\t\t\t\t\t\t"
      " enumerating CIM instances for QORXA_LinuxMessageLog OR "
      "QORXA_LinuxEventLogRecord Error Code: repository offline";
  for (const auto& failure : failures) {
    SCOPED_TRACE(std::string(failure.operation) + " " + failure.argument);
    for (const bool withInfoHandle : {true, false}) {
      THostKit kit;
      Hold(kit, {{kA}}, {kA, kA});
      kit.FailCall(failure.operation, failure.argument, "repository offline");

      EXPECT_FALSE(Associate(kit, withInfoHandle));

      EXPECT_TRUE(kit.Committed(kAssociationClass).empty());
      EXPECT_EQ(kit.Messages(), withInfoHandle ? Strings{message} : Strings{});
      EXPECT_EQ(kit.Messages(ILogger::eStatus), withInfoHandle ? Strings{message} : Strings{});
    }
  }
}

// The number of the `nth` observed call of `operation` with `argument` in an undisturbed
// association run over the held instances (0 when there is none).
std::size_t CallNumber(const std::vector<TGivenLog>& logs, const std::vector<TGivenRecord>& records,
                       const std::string& operation, const std::string& argument, std::size_t nth) {
  THostKit kit;
  Hold(kit, logs, records);
  Associate(kit);
  return hvxkit::NthCallNumber(kit.Calls(), operation, nth, argument);
}

struct TRecordFailureCase {
  std::string name;
  std::string operation;
  std::string argument;
  std::size_t nth;
  std::vector<std::pair<int, int>> associations;
  std::size_t nameReads;
};

// A host failure while one record is handled costs that record's association only; the
// records after it get their own references, and the logs found stay found unless the failure
// came before one was.
TEST(AssociationTest, HostFailureWithOneRecordCostsOnlyItsAssociation) {
  const std::vector<TGivenLog> logs = {{kB}, {kA}};
  const std::vector<TGivenRecord> records = {kA, kA, kA};
  // clang-format off
  const TRecordFailureCase cases[] = {
      {"reading the second record's LogName", "ICIMInstance::GetProperty", "LogName", 2,
       {{0, 1}, {2, 1}}, 2},
      {"the second record's reference", "ICIMInstance::GetReference", kRecordClass, 2,
       {{0, 1}, {2, 1}}, 2},
      {"creating the second association", "ICIMClass::CreateInstance", kAssociationClass, 2,
       {{0, 1}, {2, 1}}, 2},
      {"setting the second association's log", "ICIMInstance::SetPropertyValue", "MessageLog",
       2, {{0, 1}, {2, 1}}, 2},
      {"committing the second association", "ICIMInstance::Commit", kAssociationClass, 2,
       {{0, 1}, {2, 1}}, 2},
      {"the log's reference at the first search: the next record asks for it again",
       "ICIMInstance::GetReference", kMessageLogClass, 1, {{1, 1}, {2, 1}}, 2},
      {"a log's Name at the first search: the next record reads that name again",
       "ICIMInstance::GetProperty", "Name", 2, {{1, 1}, {2, 1}}, 2 + 1},
  };
  // clang-format on
  for (const TRecordFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t number = CallNumber(logs, records, c.operation, c.argument, c.nth);
    ASSERT_NE(number, 0u);
    THostKit kit;
    const THeld held = Hold(kit, logs, records);
    kit.FailNthCall(number, "instance locked");

    EXPECT_TRUE(Associate(kit));

    EXPECT_EQ(Associations(kit), Pairs(held, c.associations));
    EXPECT_EQ(NameReads(kit), c.nameReads);
    EXPECT_EQ(Reported(kit), Strings{});
  }
}

TEST(AssociationTest, EveryRequestBuildsAllAssociationsAgain) {
  THostKit kit;
  const THeld held = Hold(kit, {{kA}, {kB}}, {kA, kB});
  EXPECT_TRUE(Associate(kit));
  EXPECT_TRUE(Associate(kit));
  EXPECT_EQ(Associations(kit), Pairs(held, {{0, 0}, {1, 1}, {0, 0}, {1, 1}}));
}

}  // namespace
