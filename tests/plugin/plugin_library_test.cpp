// The real libeventlog.pi.so loaded with dlopen: registration from the load-time initialiser,
// identity, Init and DeInit, self-deletion, and the data request dispatch. Every test loads
// and fully unloads the library, so its initialiser runs again each time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostkit.h"
#include "suitehelpers.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using hvxkit::Concat;
using hvxkit::kMessageLogClass;
using hvxkit::THostKit;
using hvxkit::TPluginLibrary;
using hvxkit::TTempTree;
using NQORHVX20::ILogger;
using Strings = std::vector<std::string>;

// Messages are compared whole, so these constants must match the library's text letter for letter.
// This one is just a prefix: Received() adds the class name and a closing period.
const char kReceived[] = "TEventLogCallbacks::GetData - Received request for class ";
const char kNormalExit[] = "TEventLogCallbacks::GetData - Normal exit from plugin.";
const char kSuccess[] = "TEventLogCallbacks::retrieveDataForClass - Data successfully retrieved.";
// Expected in two situations below: when a collector finds nothing to report, and when it fails
// with an exception. It takes the place of kSuccess, never stands beside it.
const char kNoInstances[] =
    "TEventLogCallbacks::retrieveDataForClass - No instances of the requested class were "
    "created.";
const char kUnknownException[] = "Eventlog threw unknown exception";

std::string Received(const std::string& className) { return kReceived + className + "."; }

// The collector's messages for a message-log request over a tree with one log.
Strings OneLogCollectorMessages() {
  // The order shows the two phases: the log list is complete before the first instance is
  // generated. One log gives one "Generating" line, so a tree with more logs needs a different
  // list. The dispatcher's own lines are left out; callers put them around this list.
  return {"Entering TEventLog::GetLogInfo routine",
          "Entering TEventLog::GetLogEntryInfo routine",
          "Exiting TEventLog::GetLogEntryInfo routine",
          "Exiting TEventLog::GetLogInfo routine",
          "TLog::generateCIMInstance - Generating CIM instance for class QORXA_LinuxMessageLog.",
          "Exiting TEventLog::GetCIMInstances routine"};
}

// /var/log/a is not among the collector's default logs, and none of those exist in this tree, so
// exactly one log is listed.
void WriteOneLog(const TTempTree& tree) {
  tree.Write("/etc/syslog.conf", "*.* /var/log/a\n");
  tree.Write("/var/log/a", "x\n");
}

TEST(PluginLibraryTest, RegistersOnceWithItsOwnAddress) {
  THostKit kit;
  // The kit must be declared before the library: registration happens while the library loads and
  // needs the kit's plugin manager in place. Reverse destruction order then unloads the library
  // while the kit still exists.
  TPluginLibrary library;
  ASSERT_TRUE(library.Loaded()) << library.Error();
  const auto& plugins = kit.PluginManager()->GetPlugins();
  ASSERT_EQ(plugins.size(), 1u);
  NQORHVX20::IPluginCallbacks* plugin = plugins[0];
  EXPECT_EQ(plugin, library.Plugin());
  // dynamic_cast to void* yields the address of the complete object. Equality means that the
  // IPluginCallbacks part sits at its very start, so the registered pointer and the object's own
  // address are the same.
  EXPECT_EQ(dynamic_cast<void*>(plugin), static_cast<void*>(plugin));
  EXPECT_EQ(kit.AssertionCount(), 0u);
  EXPECT_TRUE(kit.Logs().empty());
}

TEST(PluginLibraryTest, TellsItsIdentity) {
  THostKit kit;
  TPluginLibrary library;
  ASSERT_NE(library.Plugin(), nullptr) << library.Error();
  NQORHVX20::IPluginCallbacks& plugin = *library.Plugin();
  // The second round shows that asking does not change the answers; the log check after the loop
  // shows that it also writes nothing.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(plugin.GetType(), 0);
    EXPECT_EQ(plugin.GetName(), "Eventlog Collector");
    EXPECT_EQ(plugin.GetVersion(), "1.0");
    EXPECT_EQ(plugin.GetInterfaceVersion(), "1.0");
  }
  EXPECT_TRUE(kit.Logs().empty());
}

TEST(PluginLibraryTest, ExportsStartedFlagOnly) {
  THostKit kit;
  TPluginLibrary library;
  ASSERT_TRUE(library.Loaded()) << library.Error();
  // The lookup takes the mangled name, here of NQORHVX20::gStarted. Renaming the variable or its
  // namespace means changing this string too.
  const int* started = static_cast<const int*>(library.Symbol("_ZN9NQORHVX208gStartedE"));
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(*started, 0);
  // Null means that the symbol is not exported. A name that matches nothing also gives null, so
  // these two strings must follow any change to TEventLogCallbacks::Init or to the signature of
  // TLog::Write; otherwise the checks pass without testing anything.
  EXPECT_EQ(library.Symbol("_ZN9NQORHVX2018TEventLogCallbacks4InitEv"), nullptr);
  EXPECT_EQ(library.Symbol("_ZNK4TLog5WriteERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEN"
                           "9NQORHVX207ILogger15EHVXLogSeverityE"),
            nullptr);
}

TEST(PluginLibraryTest, InitAndDeInitLogAtDebugEachTime) {
  THostKit kit;
  TPluginLibrary library;
  ASSERT_NE(library.Plugin(), nullptr) << library.Error();
  // DeInit comes first and Init runs twice on purpose: neither call depends on the other having
  // run, and a repeated call logs again. No info handle has been given, so these lines do not need
  // one.
  library.Plugin()->DeInit();
  library.Plugin()->Init();
  library.Plugin()->Init();
  const Strings expected = {"TEventLogCallbacks::DeInit - De-initializing the plugin.",
                            "TEventLogCallbacks::Init - Initializing the plugin.",
                            "TEventLogCallbacks::Init - Initializing the plugin."};
  EXPECT_EQ(kit.Messages(ILogger::eDebug), expected);
  // Comparing the unfiltered list as well proves that nothing was written at another severity.
  EXPECT_EQ(kit.Messages(), expected);
}

// The sanitizer build catches a partial or mismatched delete, and a leak.
TEST(PluginLibraryTest, PrepareForUnloadFreesTheObject) {
  THostKit kit;
  TPluginLibrary library;
  ASSERT_NE(library.Plugin(), nullptr) << library.Error();
  library.Plugin()->Init();
  // The plugin object deletes itself here, which is why Plugin() is null afterwards and must not
  // be used again.
  library.PrepareForUnload();
  EXPECT_EQ(library.Plugin(), nullptr);
  EXPECT_EQ(kit.AssertionCount(), 0u);
}

TEST(PluginLibraryTest, ManagerThatCannotBeNarrowedGetsNoRegistration) {
  // Each round builds a new kit, because the round changes what the host hands out as its plugin
  // manager.
  for (const bool emptyHandle : {false, true}) {
    SCOPED_TRACE(emptyHandle ? "empty handle" : "another namespace type");
    THostKit kit;
    if (emptyHandle) {
      kit.ReturnEmpty("TRootObject::GetPluginManager");
    } else {
      // A namespace is a valid host object but no plugin manager, so the handle is not empty and
      // yet the narrowing fails. It has to be set before the library is loaded, since registration
      // is attempted during loading.
      NQORHVX20::SetPluginManager(std::make_shared<NQORHVX20::TMemoryNamespace>("root/other"));
    }
    {
#if defined(__SANITIZE_ADDRESS__)
      // The unregistered object stays allocated for good: nothing can ever free it.
      __lsan::ScopedDisabler keepUnregistered;
#endif
      TPluginLibrary library;
      ASSERT_TRUE(library.Loaded()) << library.Error();
      EXPECT_EQ(library.Plugin(), nullptr);
    }
    EXPECT_TRUE(kit.PluginManager()->GetPlugins().empty());
    // Counted after the inner block has unloaded the library, so the single assertion covers
    // loading and unloading together.
    EXPECT_EQ(kit.AssertionCount(), 1u);
  }
}

TEST(PluginDispatchTest, EmptyClassListWritesOnlyTheNormalExit) {
  THostKit kit;
  TPluginLibrary library;
  ASSERT_NE(library.Plugin(), nullptr) << library.Error();
  library.GiveInfoHandle(kit.Provider());
  library.GetData(kit, {});
  EXPECT_EQ(kit.Messages(), (Strings{kNormalExit}));
  EXPECT_EQ(kit.Logs()[0].severity, ILogger::eDebug);
}

TEST(PluginDispatchTest, UnservedClassesGetNoCollector) {
  THostKit kit;
  TPluginLibrary library;
  ASSERT_NE(library.Plugin(), nullptr) << library.Error();
  library.GiveInfoHandle(kit.Provider());
  // Class names are matched exactly: the second differs from the served name in case alone, the
  // third by one trailing blank.
  library.GetData(kit, {"CIM_LogicalFile", "qorxa_linuxmessagelog", "QORXA_LinuxMessageLog "});
  EXPECT_EQ(kit.Messages(ILogger::eDebug),
            (Strings{Received("CIM_LogicalFile"), Received("qorxa_linuxmessagelog"),
                     Received("QORXA_LinuxMessageLog "), kNormalExit}));
  // Three "Received" lines and the normal exit make four, so no message exists at a severity other
  // than debug.
  EXPECT_EQ(kit.Messages().size(), 4u);
  // A collector run would have tested for log files through the host; zero calls show that none
  // was started.
  EXPECT_EQ(kit.CountCalls("TOSSpecific::FileExists"), 0u);
}

TEST(PluginDispatchTest, SameClassTwiceRunsTwoCollectorsInOrder) {
  TTempTree tree;
  WriteOneLog(tree);
  THostKit kit;
  kit.SetRoot(tree.Path());
  TPluginLibrary library;
  ASSERT_NE(library.Plugin(), nullptr) << library.Error();
  library.GiveInfoHandle(kit.Provider());

  library.GetData(kit, {kMessageLogClass, kMessageLogClass});

  // One round is 8 messages: the "Received" line, the collector's six and the success line.
  const Strings oneClass =
      Concat({{Received(kMessageLogClass)}, OneLogCollectorMessages(), {kSuccess}});
  EXPECT_EQ(kit.Messages(), Concat({oneClass, oneClass, {kNormalExit}}));
  // Two rounds of 8 and the normal exit make 17 messages, of which 15 are at debug. The normal
  // exit is not one of the other two: the empty class list test pins it to debug.
  EXPECT_EQ(kit.Messages(ILogger::eDebug).size(), kit.Messages().size() - 2);
  EXPECT_EQ(kit.Committed(kMessageLogClass).size(), 2u);
}

TEST(PluginDispatchTest, WithoutAnInfoHandleOnlyTheDispatchLogs) {
  TTempTree tree;
  WriteOneLog(tree);
  THostKit kit;
  kit.SetRoot(tree.Path());
  TPluginLibrary library;
  ASSERT_NE(library.Plugin(), nullptr) << library.Error();

  library.GetData(kit, {kMessageLogClass});

  // The collector's six lines are missing although it ran: the success line and the committed
  // instance prove that. It needs the info handle for its messages, while the dispatcher's lines
  // do not depend on it.
  EXPECT_EQ(kit.Messages(), (Strings{Received(kMessageLogClass), kSuccess, kNormalExit}));
  EXPECT_EQ(kit.Committed(kMessageLogClass).size(), 1u);
}

TEST(PluginDispatchTest, CollectorThatCreatesNothingLogsNoInstancesWithoutError) {
  TTempTree tree;
  // /etc exists but holds no configuration at all. The collector then stops before reading rules,
  // so the GetLogEntryInfo lines are absent from the expected messages.
  tree.MakeDir("/etc");
  THostKit kit;
  kit.SetRoot(tree.Path());
  TPluginLibrary library;
  ASSERT_NE(library.Plugin(), nullptr) << library.Error();
  library.GiveInfoHandle(kit.Provider());

  library.GetData(kit, {kMessageLogClass});

  EXPECT_EQ(kit.Messages(),
            (Strings{Received(kMessageLogClass), "Entering TEventLog::GetLogInfo routine",
                     "Log configuration file empty", "Exiting TEventLog::GetCIMInstances routine",
                     kNoInstances, kNormalExit}));
  EXPECT_TRUE(kit.Messages(ILogger::eError).empty());
}

TEST(PluginDispatchTest, FailingCollectorIsContainedAndTheNextClassHandled) {
  TTempTree tree;
  WriteOneLog(tree);
  // The collector's own first host call is the second class-name request of the run: the
  // first is the dispatcher's. Find its number in an undisturbed run.
  std::size_t collectorsGetName = 0;
  {
    THostKit kit;
    kit.SetRoot(tree.Path());
    TPluginLibrary library;
    ASSERT_NE(library.Plugin(), nullptr) << library.Error();
    // Both runs clear the recorded calls right before GetData, so a call number found in this run
    // means the same call in the next.
    kit.ClearCalls();
    library.GetData(kit, {kMessageLogClass});
    collectorsGetName = hvxkit::NthCallNumber(kit.Calls(), "ICIMClass::GetName", 2);
    // Zero means that there was no second request, which would leave the real run without a call
    // to fail.
    ASSERT_NE(collectorsGetName, 0u);
  }
  THostKit kit;
  kit.SetRoot(tree.Path());
  TPluginLibrary library;
  ASSERT_NE(library.Plugin(), nullptr) << library.Error();
  library.GiveInfoHandle(kit.Provider());
  kit.ClearCalls();
  kit.FailNthCall(collectorsGetName, "class vanished");

  library.GetData(kit, {kMessageLogClass, kMessageLogClass});

  // The host's text "class vanished" does not reach the log; the failure is reported as an unknown
  // exception. The first class ends with the no-instances line, then the second runs in full and
  // commits the one instance.
  EXPECT_EQ(kit.Messages(), Concat({{Received(kMessageLogClass), kUnknownException, kNoInstances},
                                    {Received(kMessageLogClass)},
                                    OneLogCollectorMessages(),
                                    {kSuccess, kNormalExit}}));
  EXPECT_EQ(kit.Messages(ILogger::eError), (Strings{kUnknownException}));
  EXPECT_EQ(kit.Committed(kMessageLogClass).size(), 1u);
}

TEST(PluginDispatchTest, FailureOutsideTheCollectionLeavesGetData) {
  THostKit kit;
  TPluginLibrary library;
  ASSERT_NE(library.Plugin(), nullptr) << library.Error();
  // This hits the dispatcher's own name request, which lies outside the part that contains
  // collector failures. The "Received" line needs that name, so nothing has been logged when the
  // exception leaves GetData, and the second class is not handled either.
  kit.FailCall("ICIMClass::GetName", "", "no name", 1);
  EXPECT_THROW(library.GetData(kit, {kMessageLogClass, kMessageLogClass}),
               NQORHVX20::THVXException);
  EXPECT_TRUE(kit.Logs().empty());
}

TEST(PluginDispatchTest, EmptyClassHandleIsReportedAndSkipped) {
  TTempTree tree;
  WriteOneLog(tree);
  THostKit kit;
  kit.SetRoot(tree.Path());
  TPluginLibrary library;
  ASSERT_NE(library.Query(), nullptr) << library.Error();
  // The handles are passed through Query() directly because the kit's GetData helper takes class
  // names, which cannot express an empty handle.
  std::vector<std::shared_ptr<NQORHVX20::ICIMClass>> classes = {nullptr,
                                                                kit.Class(kMessageLogClass)};

  library.Query()->GetData(kit.Namespace(), classes);

  // The empty entry costs one assertion, and the valid class after it still commits its instance.
  EXPECT_EQ(kit.AssertionCount(), 1u);
  EXPECT_EQ(kit.Committed(kMessageLogClass).size(), 1u);
  EXPECT_TRUE(kit.HasMessage(kNormalExit));
}

}  // namespace
