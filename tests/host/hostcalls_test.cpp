// The host's services as the test kit drives them: core logger, assertion handler, root
// object and plug-in manager, host-call recording and fault injection.
#include <gtest/gtest.h>

#include "hostkit.h"
#include "suitehelpers.h"

namespace {

using namespace NQORHVX20;
using hvxkit::THostKit;

const PropertyMap kNoOptions;

// What a plug-in does for one record: create, fill, commit.
void CommitOne(ICIMClass& cls, const std::string& name) {
  // Makes three recorded calls when nothing fails: create, set Name, commit. The fault tests below
  // count on that number. A failed ASSERT here leaves only this helper, and the calling test runs
  // on.
  auto instance = cls.CreateInstance(kNoOptions);
  ASSERT_TRUE(instance);
  instance->SetPropertyValue("Name", TCIMValue(name), kNoOptions);
  instance->Commit(kNoOptions);
}

TEST(CoreLogger, ForwardsEverySeverityToTheSinkAndDropsWithoutOne) {
  ILogger* logger = TRootObject::GetCoreLogger();
  ASSERT_NE(logger, nullptr);
  // Logged before a kit exists, so it must not turn up in the kit's logs, which hold exactly two
  // entries below.
  logger->Log(ILogger::eError, "dropped: no sink yet");
  {
    THostKit kit;
    // The logger is the same object with and without a kit; a pointer taken earlier, as a plug-in
    // may keep one, reaches the kit's sink too.
    EXPECT_EQ(TRootObject::GetCoreLogger(), logger);
    logger->Log(ILogger::eVerbose, "verbose");
    logger->Log(hvxkit::kTruncationSeverity, "truncated");
    ASSERT_EQ(kit.Logs().size(), 2u);
    EXPECT_EQ(kit.Logs()[0].severity, ILogger::eVerbose);
    EXPECT_EQ(kit.Logs()[1].severity, hvxkit::kTruncationSeverity);
    EXPECT_EQ(kit.Messages(hvxkit::kTruncationSeverity), std::vector<std::string>{"truncated"});
    EXPECT_TRUE(kit.HasMessage("verbose"));
    // HasMessage compares whole texts, so the beginning of a logged message is not a match.
    EXPECT_FALSE(kit.HasMessage("verb"));
  }
  // The kit and its sink are gone here; the old logger pointer must still accept the call.
  logger->Log(ILogger::eError, "dropped again");
}

TEST(AssertionHandler, CountsAndLogsOneErrorPerReport) {
  THostKit kit;
  std::shared_ptr<ICIMClass> empty;
  // Testing an empty handle yields false and files a report of its own. The filled handle on the
  // next line files none, so the direct call after it makes the second report.
  EXPECT_FALSE(HVX_HANDLE_OK(empty));
  EXPECT_TRUE(HVX_HANDLE_OK(kit.Class("QORXA_LinuxMessageLog")));
  HVXAssertionHandler("px != 0", "tlog.cpp", 42);
  EXPECT_EQ(kit.AssertionCount(), 2u);
  ASSERT_EQ(kit.Messages(ILogger::eError).size(), 2u);
  EXPECT_EQ(kit.Messages(ILogger::eError)[1], "assertion failed: px != 0 at tlog.cpp:42");
  // The macro's report names the place where it was used, which moves when this test is edited. So
  // only the beginning is compared: rfind with position 0 returns 0 when the text starts with the
  // prefix.
  EXPECT_EQ(kit.Messages(ILogger::eError)[0].rfind("assertion failed: px != 0 at ", 0), 0u);
}

// The count belongs to one kit's lifetime: the report made in the inner scope must not be seen by
// the next kit.
TEST(AssertionHandler, EachKitStartsFromZero) {
  {
    THostKit kit;
    HVXAssertionHandler("px != 0", "a", 1);
  }
  THostKit kit;
  EXPECT_EQ(kit.AssertionCount(), 0u);
}

TEST(PluginManager, IsTheRootObjectsNamespaceAndKeepsRegistrations) {
  auto manager = TRootObject::GetPluginManager();
  EXPECT_FALSE(manager) << "no manager outside a kit";
  THostKit kit;
  manager = TRootObject::GetPluginManager();
  // The manager comes back as a base handle; a plug-in has to narrow it to reach RegisterPlugin
  // and GetName.
  auto narrowed = std::dynamic_pointer_cast<TPluginManagerNamespace>(manager);
  ASSERT_TRUE(narrowed);
  EXPECT_EQ(narrowed, kit.PluginManager());
  EXPECT_FALSE(narrowed->GetName().empty());
  // The manager's namespace does not hold the data classes, so this lookup throws instead of
  // returning an empty handle.
  EXPECT_THROW(narrowed->GetClass("QORXA_LinuxMessageLog", kNoOptions), THVXException);
  EXPECT_NE(kit.Provider(), nullptr);
  EXPECT_EQ(kit.Provider(), kit.PluginManager()->GetProvider());

  // The smallest plug-in that satisfies the interface; the test needs just its address. `dummy` is
  // declared after the kit and is therefore destroyed before it.
  struct TDummy : IPluginCallbacks {
    int GetType() override { return 0; }
    std::string GetName() override { return "dummy"; }
    std::string GetVersion() override { return ""; }
    std::string GetInterfaceVersion() override { return ""; }
    void PrepareForUnload() override {}
    void Init() override {}
    void DeInit() override {}
  } dummy;
  narrowed->RegisterPlugin(&dummy);
  ASSERT_EQ(kit.PluginManager()->GetPlugins().size(), 1u);
  EXPECT_EQ(kit.PluginManager()->GetPlugins()[0], &dummy);
  EXPECT_EQ(kit.CountCalls("TPluginManagerNamespace::RegisterPlugin"), 1u);
  // Takes the address of `dummy` out of the manager while `dummy` still exists.
  kit.PluginManager()->ClearPlugins();
  EXPECT_TRUE(kit.PluginManager()->GetPlugins().empty());
}

TEST(HostCalls, RecordsThePluginsCallsButNotTheKitsOwn) {
  THostKit kit;
  // Looking a class up through the kit is the kit's own work and leaves no record, as the next
  // check shows.
  auto cls = kit.Class("QORXA_LinuxMessageLog");
  EXPECT_TRUE(kit.Calls().empty());
  CommitOne(*cls, "/var/log/messages");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"ICIMClass::CreateInstance", "QORXA_LinuxMessageLog"},
      {"ICIMInstance::SetPropertyValue", "Name"},
      {"ICIMInstance::Commit", "QORXA_LinuxMessageLog"},
  };
  std::vector<std::pair<std::string, std::string>> recorded;
  // Reduced to operation and argument, the two parts this test compares.
  for (const auto& call : kit.Calls()) recorded.emplace_back(call.operation, call.argument);
  EXPECT_EQ(recorded, expected);
  EXPECT_EQ(kit.CountCalls("ICIMInstance::Commit"), 1u);
  kit.ClearCalls();
  EXPECT_TRUE(kit.Calls().empty());
}

TEST(HostCalls, EveryObjectModelOperationIsObservedWithItsArgument) {
  THostKit kit;
  // The statements from here to GetPluginManager run in the same order as the rows of `cases`; a
  // call added or moved here needs the same change there. The kit's own Namespace lookup is not
  // recorded and has no row.
  auto nameSpace = kit.Namespace();
  auto cls = nameSpace->GetClass("QORXA_LinuxMessageLog", kNoOptions);
  cls->GetName(kNoOptions);
  cls->GetNamespace(kNoOptions);
  auto instance = cls->CreateInstance(kNoOptions);
  instance->SetPropertyValue("Name", TCIMValue("n"), kNoOptions);
  instance->Commit(kNoOptions);
  instance->GetReference(kNoOptions);
  instance->GetClass(kNoOptions);
  // Two recorded calls in one statement, GetProperty and then GetValue on what it returned, both
  // with the property's name as argument.
  instance->GetProperty("Name", kNoOptions)->GetValue();
  std::vector<std::shared_ptr<ICIMInstance>> found;
  cls->EnumerateInstances(TAddToVectorCallback<ICIMInstance>(found), 0, kNoOptions);
  TCIMDateTime().Set(2024, 1, 1, 0, 0, 0, 0, 0);
  TRootObject::GetPluginManager();
  struct TCase {
    const char* input;
    const char* argument;
  };
  const TCase cases[] = {
      {"ICIMNamespace::GetClass", "QORXA_LinuxMessageLog"},
      {"ICIMClass::GetName", "QORXA_LinuxMessageLog"},
      {"ICIMClass::GetNamespace", "QORXA_LinuxMessageLog"},
      {"ICIMClass::CreateInstance", "QORXA_LinuxMessageLog"},
      {"ICIMInstance::SetPropertyValue", "Name"},
      {"ICIMInstance::Commit", "QORXA_LinuxMessageLog"},
      {"ICIMInstance::GetReference", "QORXA_LinuxMessageLog"},
      {"ICIMInstance::GetClass", "QORXA_LinuxMessageLog"},
      {"ICIMInstance::GetProperty", "Name"},
      {"ICIMProperty::GetValue", "Name"},
      {"ICIMClass::EnumerateInstances", "QORXA_LinuxMessageLog"},
      {"TCIMDateTime::Set", ""},
      {"TRootObject::GetPluginManager", ""},
  };
  // Must be an ASSERT: with fewer calls than rows the loop below would index past the end.
  ASSERT_EQ(kit.Calls().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].input);
    EXPECT_EQ(kit.Calls()[i].operation, cases[i].input);
    EXPECT_EQ(kit.Calls()[i].argument, cases[i].argument);
  }
}

// The argument is matched by part, so a rule for "Name" also hits "LogName". With a limit of 2,
// LogName and the first Name use the rule up and the second Name goes through.
TEST(FaultInjection, FailCallMatchesOperationAndArgumentPartAndCountsTimes) {
  THostKit kit;
  auto cls = kit.Class("QORXA_LinuxMessageLog");
  auto instance = cls->CreateInstance(kNoOptions);
  kit.FailCall("ICIMInstance::SetPropertyValue", "Name", "no names today", 2);
  try {
    instance->SetPropertyValue("LogName", TCIMValue("x"), kNoOptions);
    // Reached only if nothing was thrown; FAIL then returns from the test.
    FAIL() << "expected an injected failure";
  } catch (const THVXException& e) {
    EXPECT_EQ(e.GetMessage(), "no names today");
  }
  EXPECT_THROW(instance->SetPropertyValue("Name", TCIMValue("x"), kNoOptions), THVXException);
  EXPECT_NO_THROW(instance->SetPropertyValue("Name", TCIMValue("x"), kNoOptions));
  EXPECT_NO_THROW(instance->SetPropertyValue("Caption", TCIMValue("x"), kNoOptions));
  // The two are Name and Caption. LogName is absent because its call failed before anything was
  // stored.
  EXPECT_EQ(GetInstanceProperties(*instance).size(), 2u) << "failed calls change nothing";

  // Without a number of times the rule keeps failing until ClearFaults, so both commits throw.
  kit.FailCall("ICIMInstance::Commit");
  EXPECT_THROW(instance->Commit(kNoOptions), THVXException);
  EXPECT_THROW(instance->Commit(kNoOptions), THVXException);
  EXPECT_TRUE(kit.Committed("QORXA_LinuxMessageLog").empty());
  kit.ClearFaults();
  instance->Commit(kNoOptions);
  EXPECT_EQ(kit.Committed("QORXA_LinuxMessageLog").size(), 1u);
}

// Counts calls of every kind together. Record "1" uses calls 1 to 3 and fails at 3; record "2"
// uses 4 to 6 and passes.
TEST(FaultInjection, NthCallCountsFromConstructionOrClearCalls) {
  THostKit kit;
  auto cls = kit.Class("QORXA_LinuxMessageLog");
  kit.FailNthCall(3);  // the Commit of the first record
  EXPECT_THROW(CommitOne(*cls, "1"), THVXException);
  EXPECT_NO_THROW(CommitOne(*cls, "2"));
  // Restarts the count but leaves the rule armed, so the third call from here, the commit of "3",
  // fails again. Record "2" stays the one committed.
  kit.ClearCalls();
  EXPECT_THROW(CommitOne(*cls, "3"), THVXException);
  EXPECT_EQ(kit.Committed("QORXA_LinuxMessageLog").size(), 1u);
  EXPECT_EQ(kit.Calls().size(), 3u) << "the failed call is recorded too";
}

// Start 2 and step 3 hit calls 2, 5 and 8. Each Set is a single recorded call, so the loop counter
// equals the call number.
TEST(FaultInjection, EveryNthCallFromAStart) {
  THostKit kit;
  kit.FailEveryNthCallFrom(2, 3);
  std::vector<int> failed;
  for (int call = 1; call <= 9; ++call) {
    try {
      TCIMDateTime().Set(2024, 1, 1, 0, 0, 0, 0, 0);
    } catch (const THVXException&) {
      failed.push_back(call);
    }
  }
  EXPECT_EQ(failed, (std::vector<int>{2, 5, 8}));
}

TEST(FaultInjection, ReturnEmptyGivesEmptyHandlesOnlyWhereAHandleIsReturned) {
  THostKit kit;
  auto cls = kit.Class("QORXA_LinuxMessageLog");
  // An empty argument matches whatever class is named, and the limit of 1 leaves the second
  // CreateInstance alone.
  kit.ReturnEmpty("ICIMClass::CreateInstance", "", 1);
  kit.ReturnEmpty("TRootObject::GetPluginManager");
  // Matched by part, as with FailCall: LogName gives an empty handle below, while Caption gets a
  // real one although it was never set.
  kit.ReturnEmpty("ICIMInstance::GetProperty", "Name");
  kit.ReturnEmpty("ICIMInstance::Commit");
  EXPECT_FALSE(cls->CreateInstance(kNoOptions));
  auto instance = cls->CreateInstance(kNoOptions);
  ASSERT_TRUE(instance);
  EXPECT_FALSE(TRootObject::GetPluginManager());
  EXPECT_FALSE(instance->GetProperty("LogName", kNoOptions));
  EXPECT_TRUE(instance->GetProperty("Caption", kNoOptions));
  // Commit returns nothing that could be made empty, so the rule has no effect on it and the
  // instance is stored.
  instance->Commit(kNoOptions);
  EXPECT_EQ(kit.Committed("QORXA_LinuxMessageLog").size(), 1u) << "Commit returns no handle";
  kit.ClearFaults();
  EXPECT_TRUE(TRootObject::GetPluginManager());
}

// Both rules match the same call. The one added first decides, so an empty handle comes back
// instead of an exception; added the other way round, the call would throw.
TEST(FaultInjection, RulesApplyInTheOrderAdded) {
  THostKit kit;
  kit.ReturnEmpty("ICIMNamespace::GetClass");
  kit.FailCall("ICIMNamespace::GetClass");
  EXPECT_FALSE(kit.Namespace()->GetClass("QORXA_LinuxMessageLog", kNoOptions));
}

// Faults, plug-in manager and file root are reached through global functions, so a kit that left
// one behind would disturb the tests after it.
TEST(HostKit, RestoresANeutralHostWhenItEnds) {
  {
    THostKit kit;
    kit.FailCall("TCIMDateTime::Set");
  }
  EXPECT_NO_THROW(TCIMDateTime().Set(2024, 1, 1, 0, 0, 0, 0, 0));
  EXPECT_FALSE(TRootObject::GetPluginManager());
  EXPECT_EQ(GetFileRoot(), "/");
}

// Property gives an empty text both for a null value and for a name that was never set; Properties
// tells them apart, since it lists "Empty" and would not list "Missing".
TEST(HostKit, PropertiesAsText) {
  THostKit kit;
  auto instance = kit.Class("QORXA_LinuxMessageLog")->CreateInstance(kNoOptions);
  instance->SetPropertyValue("Name", TCIMValue("n"), kNoOptions);
  instance->SetPropertyValue("Empty", TCIMValue(), kNoOptions);
  const std::vector<std::pair<std::string, std::string>> expected = {{"Name", "n"}, {"Empty", ""}};
  EXPECT_EQ(THostKit::Properties(*instance), expected);
  EXPECT_EQ(THostKit::Property(*instance, "Name"), "n");
  EXPECT_EQ(THostKit::Property(*instance, "Missing"), "");
}

}  // namespace
