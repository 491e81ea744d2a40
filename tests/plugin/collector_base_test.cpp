// The collector base: instances made from property maps, the logging switch and the duplicate
// test. TEventLog serves as the concrete collector.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hostkit.h"
#include "suitehelpers.h"
#include "teventlog.h"

namespace {

using hvxkit::kMessageLogClass;
using hvxkit::kRecordClass;
using hvxkit::THostKit;
using NQORHVX20::ICIMInstance;
using NQORHVX20::ILogger;
using NQORHVX20::TCIMValue;
using Strings = std::vector<std::string>;

// Names come out in the order the host hands the properties back, so comparing them with a list
// checks the order as well as the content.
Strings PropertyNames(const ICIMInstance& instance) {
  Strings names;
  for (const auto& property : NQORHVX20::GetInstanceProperties(instance)) {
    names.push_back(property.first);
  }
  return names;
}

// Holds the two properties a message-log instance carries. The name is not looked up anywhere, so
// a test may use a log that exists on no disk.
PropertyMap MessageLogMap(const std::string& name) {
  return {{"CreationClassName", TCIMValue(kMessageLogClass)}, {"Name", TCIMValue(name)}};
}

TEST(CollectorBaseTest, SetsEveryPropertyInNameOrderAndCommits) {
  THostKit kit;
  TEventLog collector(kit.Class(kRecordClass));
  PropertyMap properties;
  // The names go in as RecordID, LogName, CreationClassName, HostName and are expected back
  // sorted, so the order of insertion must not show in the instance.
  properties.emplace("RecordID", TCIMValue("7"));
  properties.emplace("LogName", TCIMValue("/var/log/messages"));
  properties.emplace("CreationClassName", TCIMValue(kRecordClass));
  // A null value still makes a property: it has to be set like the other three, not skipped.
  properties.emplace("HostName", TCIMValue());

  const auto instance = collector.GenerateCIMInstance(properties, kRecordClass);

  ASSERT_NE(instance, nullptr);
  const auto committed = kit.Committed(kRecordClass);
  ASSERT_EQ(committed.size(), 1u);
  EXPECT_EQ(committed[0], instance);
  EXPECT_EQ(PropertyNames(*instance),
            (Strings{"CreationClassName", "HostName", "LogName", "RecordID"}));
  // Index 1 is HostName, the second of the four sorted names.
  EXPECT_TRUE(NQORHVX20::GetInstanceProperties(*instance)[1].second.IsNull());
}

TEST(CollectorBaseTest, EmptyMapGivesOneInstanceWithoutProperties) {
  THostKit kit;
  TEventLog collector(kit.Class(kMessageLogClass));
  // Having nothing to set is no reason to stop: the instance is still created and committed, just
  // without a single SetPropertyValue call.
  collector.GenerateCIMInstance(PropertyMap(), kMessageLogClass);
  const auto committed = kit.Committed(kMessageLogClass);
  ASSERT_EQ(committed.size(), 1u);
  EXPECT_TRUE(PropertyNames(*committed[0]).empty());
  EXPECT_EQ(kit.CountCalls("ICIMInstance::SetPropertyValue"), 0u);
}

TEST(CollectorBaseTest, CommitsOnlyWhenTheClassNameAgreesExactly) {
  // The argument is compared with the class the collector was built for. A difference in letter
  // case or one trailing space is enough to prevent the commit, and so is the name of another
  // class the collector can serve.
  const struct {
    std::string className;
    bool committed;
  } cases[] = {
      {kMessageLogClass, true},
      {"qorxa_linuxmessagelog", false},
      {"QORXA_LinuxMessageLog ", false},
      {kRecordClass, false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className);
    // A new host for each case starts the call counts and messages from nothing, so the exact
    // numbers below belong to this case alone.
    THostKit kit;
    TEventLog collector(kit.Class(kMessageLogClass), kit.Provider());
    const auto instance = collector.GenerateCIMInstance(MessageLogMap("/var/log/x"), c.className);
    ASSERT_NE(instance, nullptr);
    // Created in the collector's own class and filled in every case.
    EXPECT_EQ(NQORHVX20::GetInstanceClassName(*instance), kMessageLogClass);
    EXPECT_EQ(PropertyNames(*instance), (Strings{"CreationClassName", "Name"}));
    EXPECT_EQ(kit.CountCalls("ICIMInstance::Commit"), c.committed ? 1u : 0u);
    EXPECT_EQ(kit.Committed(kMessageLogClass).size(), c.committed ? 1u : 0u);
    // The message names the argument, not the class.
    const Strings expected = {"TLog::generateCIMInstance - Generating CIM instance for class " +
                              c.className + "."};
    EXPECT_EQ(kit.Messages(ILogger::eVerbose), expected);
    EXPECT_EQ(kit.Messages().size(), 1u);
  }
}

TEST(CollectorBaseTest, HostFailureStopsFillingAndCommitsNothing) {
  THostKit kit;
  kit.FailCall("ICIMInstance::SetPropertyValue", "LogName", "no such property");
  TEventLog collector(kit.Class(kRecordClass));
  PropertyMap properties = {{"CreationClassName", TCIMValue(kRecordClass)},
                            {"LogName", TCIMValue("/var/log/x")},
                            {"RecordID", TCIMValue("1")}};
  // The host's exception passes through GenerateCIMInstance to the caller, which has to deal with
  // it. GetCIMInstances, for one, reports it and goes on.
  EXPECT_THROW(collector.GenerateCIMInstance(properties, kRecordClass), NQORHVX20::THVXException);
  // The failing call counts too. In name order CreationClassName is set first and LogName fails
  // second, so RecordID is never tried and the half-filled instance is not committed.
  EXPECT_EQ(kit.CountCalls("ICIMInstance::SetPropertyValue"), 2u);
  EXPECT_EQ(kit.CountCalls("ICIMInstance::Commit"), 0u);
  EXPECT_TRUE(kit.Committed(kRecordClass).empty());
}

TEST(CollectorBaseTest, EmptyInstanceHandleIsReportedAndNotUsed) {
  THostKit kit;
  kit.ReturnEmpty("ICIMClass::CreateInstance");
  TEventLog collector(kit.Class(kMessageLogClass));
  // Unlike a host exception, an empty handle ends the call normally with a null result and one
  // assertion, so callers have to expect null.
  EXPECT_EQ(collector.GenerateCIMInstance(MessageLogMap("/var/log/x"), kMessageLogClass), nullptr);
  EXPECT_EQ(kit.AssertionCount(), 1u);
  EXPECT_EQ(kit.CountCalls("ICIMInstance::SetPropertyValue"), 0u);
  EXPECT_EQ(kit.CountCalls("ICIMInstance::Commit"), 0u);
}

TEST(CollectorBaseTest, LoggingFamilyWritesAtItsSeverityOnlyWithAnInfoHandle) {
  using Member = void (TLog::*)(const std::string&) const;
  // Pointers to members let one loop body check all five writers against the severity each must
  // use.
  const std::pair<Member, int> family[] = {
      {&TLog::WriteError, ILogger::eError},     {&TLog::WriteWarning, ILogger::eWarning},
      {&TLog::WriteStatus, ILogger::eStatus},   {&TLog::WriteDebug, ILogger::eDebug},
      {&TLog::WriteVerbose, ILogger::eVerbose},
  };
  for (const auto& [write, severity] : family) {
    SCOPED_TRACE(severity);
    THostKit kit;
    TEventLog silent(kit.Class(kMessageLogClass));
    (silent.*write)("nothing to see");
    // This also proves the log empty before `talking` writes, so the single entry expected below
    // can come from no other collector.
    EXPECT_TRUE(kit.Logs().empty());

    TEventLog talking(kit.Class(kMessageLogClass), kit.Provider());
    (talking.*write)("a message");
    (talking.*write)("");
    // Two writes leave one entry, because a message without text is dropped before it reaches the
    // host.
    ASSERT_EQ(kit.Logs().size(), 1u);
    EXPECT_EQ(kit.Logs()[0].severity, severity);
    EXPECT_EQ(kit.Logs()[0].message, "a message");
  }
}

TEST(CollectorBaseTest, WritePassesOtherSeveritiesAndDropsEmptyMessages) {
  THostKit kit;
  TEventLog collector(kit.Class(kMessageLogClass), kit.Provider());
  collector.Write("", hvxkit::kTruncationSeverity);
  collector.Write("", ILogger::eError);
  collector.Write("cut", hvxkit::kTruncationSeverity);
  ASSERT_EQ(kit.Logs().size(), 1u);
  // The severity has to arrive exactly as given, not replaced by one of those the named writers
  // use.
  EXPECT_EQ(kit.Logs()[0].severity, hvxkit::kTruncationSeverity);
  EXPECT_EQ(kit.Logs()[0].message, "cut");
}

TEST(CollectorBaseTest, WithoutAnInfoHandleTheCollectorStillWorks) {
  THostKit kit;
  TEventLog collector(kit.Class(kMessageLogClass));
  EXPECT_EQ(collector.GetInfoHandle(), nullptr);
  // The pointers are compared, so the collector must hold the very class object it was given, not
  // a copy of it.
  EXPECT_EQ(collector.GetCIMClass(), kit.Class(kMessageLogClass).get());
  collector.GenerateCIMInstance(MessageLogMap("/var/log/x"), kMessageLogClass);
  EXPECT_EQ(kit.Committed(kMessageLogClass).size(), 1u);
  EXPECT_TRUE(kit.Logs().empty());
}

// IsDuplicateInstance over held message logs with these names, for a new, uncommitted
// instance named `probe`; also counts the references asked for.
struct TDuplicateCase {
  const char* name;
  Strings held;
  std::string probe;
  bool duplicate;
  // One reference for the probe plus one for each held instance compared, up to and including the
  // first match. With b, x, x, x held and x probed that is 1 + 2 = 3; with a, b, c held and no
  // match it is 1 + 3 = 4.
  std::size_t references;
};

TEST(CollectorBaseTest, IsDuplicateInstanceStopsAtTheFirstEqualReference) {
  const TDuplicateCase cases[] = {
      {"nothing held", {}, "x", false, 1},
      {"all differ", {"a", "b", "c"}, "x", false, 4},
      {"first of several equal ones", {"b", "x", "x", "x"}, "x", true, 3},
      {"equal only in letter case", {"X"}, "x", false, 2},
  };
  for (const TDuplicateCase& c : cases) {
    SCOPED_TRACE(c.name);
    THostKit kit;
    TEventLog collector(kit.Class(kMessageLogClass));
    for (const std::string& name : c.held) {
      collector.GenerateCIMInstance(MessageLogMap(name), kMessageLogClass);
    }
    // This class name disagrees with the collector's, so the probe is created and filled but not
    // committed. Otherwise it would be among the held instances and match itself.
    const auto probe = collector.GenerateCIMInstance(MessageLogMap(c.probe), "not committed");
    ASSERT_EQ(kit.Committed(kMessageLogClass).size(), c.held.size());
    // Generating the instances made host calls of its own; clearing them leaves just those of
    // IsDuplicateInstance to count.
    kit.ClearCalls();
    EXPECT_EQ(collector.IsDuplicateInstance(probe.get()), c.duplicate);
    EXPECT_EQ(kit.CountCalls("ICIMInstance::GetReference"), c.references);
    EXPECT_EQ(kit.CountCalls("ICIMClass::EnumerateInstances"), 1u);
  }
}

TEST(CollectorBaseTest, IsDuplicateInstanceFindsACommittedInstanceItself) {
  THostKit kit;
  TEventLog collector(kit.Class(kMessageLogClass));
  const auto instance =
      collector.GenerateCIMInstance(MessageLogMap("/var/log/x"), kMessageLogClass);
  // An instance is not told apart from its own committed self, so the question is useful only
  // before the commit.
  EXPECT_TRUE(collector.IsDuplicateInstance(instance.get()));
}

TEST(CollectorBaseTest, IsDuplicateInstanceWithoutAClassReportsAndFindsNothing) {
  THostKit kit;
  TEventLog collector(kit.Class(kMessageLogClass));
  const auto instance =
      collector.GenerateCIMInstance(MessageLogMap("/var/log/x"), kMessageLogClass);
  // Set after the commit, so an equal instance is held and would be found. The false result below
  // therefore comes from the missing class, and the enumeration is not even started.
  kit.ReturnEmpty("ICIMInstance::GetClass");
  EXPECT_FALSE(collector.IsDuplicateInstance(instance.get()));
  EXPECT_EQ(kit.AssertionCount(), 1u);
  EXPECT_EQ(kit.CountCalls("ICIMClass::EnumerateInstances"), 0u);
}

}  // namespace
