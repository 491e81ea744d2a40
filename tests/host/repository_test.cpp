// The in-memory repository: classes, instances, commit and enumeration, object paths.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/host.h"
#include "hostcontrol.h"
#include "hostkit.h"

namespace {

using namespace NQORHVX20;

const PropertyMap kNoOptions;

// The data namespace as the hosts make it, from the plug-in's schema file.
std::shared_ptr<TMemoryNamespace> DataNamespace() {
  // Builds a new namespace on each call, so tests share no commits.
  return CreateDataNamespace(LoadSchemaFile(hvxkit::SchemaPath()));
}

// Sets the properties in the map's iteration order and does not commit; callers that want the
// instance stored call Commit on the result.
std::shared_ptr<ICIMInstance> Make(ICIMClass& cls, const PropertyMap& properties) {
  auto instance = cls.CreateInstance(kNoOptions);
  for (const auto& [name, value] : properties) instance->SetPropertyValue(name, value, kNoOptions);
  return instance;
}

// Instances without a Name add nothing, so the result can be shorter than the input.
std::vector<std::string> Names(const std::vector<std::shared_ptr<ICIMInstance>>& instances) {
  std::vector<std::string> names;
  for (const auto& instance : instances) {
    for (const auto& [name, value] : GetInstanceProperties(*instance)) {
      if (name == "Name") names.push_back(value.ToString());
    }
  }
  return names;
}

// Goes through the class as a plug-in would, whereas GetCommitted asks the namespace directly.
std::vector<std::shared_ptr<ICIMInstance>> Enumerate(ICIMClass& cls) {
  std::vector<std::shared_ptr<ICIMInstance>> found;
  cls.EnumerateInstances(TAddToVectorCallback<ICIMInstance>(found), 0, kNoOptions);
  return found;
}

class RepositoryTest : public ::testing::Test {
 protected:
  // Must stay the first member: members are initialised in the order declared, and the two classes
  // are looked up through it. GoogleTest makes a new fixture object for each test, so each starts
  // with nothing committed.
  std::shared_ptr<TMemoryNamespace> m_namespace = DataNamespace();
  std::shared_ptr<ICIMClass> m_logs = m_namespace->GetClass("QORXA_LinuxMessageLog", kNoOptions);
  std::shared_ptr<ICIMClass> m_records =
      m_namespace->GetClass("QORXA_LinuxEventLogRecord", kNoOptions);
};

TEST_F(RepositoryTest, ClassesKnowTheirNameAndNamespace) {
  EXPECT_EQ(m_logs->GetName(kNoOptions), "QORXA_LinuxMessageLog");
  EXPECT_EQ(m_namespace->GetName(), "root/cimv2");
  auto nameSpace = m_logs->GetNamespace(kNoOptions);
  ASSERT_TRUE(nameSpace);
  EXPECT_EQ(nameSpace->GetName(), "root/cimv2");
  // The lookup hands out the same class object each time, not a copy.
  EXPECT_EQ(nameSpace->GetClass("QORXA_LinuxMessageLog", kNoOptions), m_logs);
  EXPECT_THROW(m_namespace->GetClass("QORXA_Unknown", kNoOptions), THVXException);
}

TEST_F(RepositoryTest, EnumerationFollowsCommitOrderAndKeepsEqualPaths) {
  // Neither sorted nor free of duplicates, so an enumeration that sorted or merged equal paths
  // would fail.
  const char* names[] = {"/var/log/b", "/var/log/a", "/var/log/b", "/var/log/c"};
  for (const char* name : names) {
    Make(*m_logs,
         {{"CreationClassName", TCIMValue("QORXA_LinuxMessageLog")}, {"Name", TCIMValue(name)}})
        ->Commit(kNoOptions);
  }
  // Created but not committed, so it must not appear in either list.
  Make(*m_logs, {{"Name", TCIMValue("never committed")}});
  const std::vector<std::string> expected = {"/var/log/b", "/var/log/a", "/var/log/b",
                                             "/var/log/c"};
  EXPECT_EQ(Names(Enumerate(*m_logs)), expected);
  EXPECT_EQ(Names(m_namespace->GetCommitted("QORXA_LinuxMessageLog")), expected);
  const auto all = Enumerate(*m_logs);
  // The two "/var/log/b" have equal paths but are separate instances; a path does not identify a
  // stored instance here.
  EXPECT_EQ(all[0]->GetReference(kNoOptions), all[2]->GetReference(kNoOptions));
  EXPECT_NE(all[0], all[2]);
}

TEST_F(RepositoryTest, CommitOrderIsKeptAcrossClassesAndASecondCommitIsIgnored) {
  auto first = Make(*m_logs, {{"Name", TCIMValue("1")}});
  first->Commit(kNoOptions);
  Make(*m_records, {{"Name", TCIMValue("2")}})->Commit(kNoOptions);
  Make(*m_logs, {{"Name", TCIMValue("3")}})->Commit(kNoOptions);
  // If a second commit counted, "1" would appear again at the end of both lists.
  first->Commit(kNoOptions);
  // One list over all classes in commit order: "2" from the record class stands between the two
  // logs, while the enumeration of the log class skips it.
  const auto& all = m_namespace->GetAllCommitted();
  EXPECT_EQ(Names({all.begin(), all.end()}), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Names(Enumerate(*m_logs)), (std::vector<std::string>{"1", "3"}));
  EXPECT_TRUE(m_namespace->GetCommitted("QORXA_Unknown").empty());
}

// The callback commits while the enumeration is running, so the walk must cope with the store
// growing under it. It returns true for "1" and false for "2", so "3" is not visited. Three
// commits before and one from each of the two visits make 5.
TEST_F(RepositoryTest, EnumerationStopsWhenTheCallbackSaysSoAndSkipsItsOwnCommits) {
  for (const char* name : {"1", "2", "3"}) {
    Make(*m_logs, {{"Name", TCIMValue(name)}})->Commit(kNoOptions);
  }
  std::vector<std::string> seen;
  m_logs->EnumerateInstances(
      [&](const std::shared_ptr<ICIMInstance>& instance) {
        // `front` works because Name is the first and single property set on these instances.
        seen.push_back(GetInstanceProperties(*instance).front().second.ToString());
        Make(*m_logs, {{"Name", TCIMValue("added")}})->Commit(kNoOptions);
        return seen.size() < 2;
      },
      0, kNoOptions);
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(m_namespace->GetCommitted("QORXA_LinuxMessageLog").size(), 5u);
}

// Setting Name again changes its value where it stands: Name old, Caption c, Name new leaves Name
// new followed by Caption c.
TEST_F(RepositoryTest, PropertiesKeepFirstSetOrderAndReplaceInPlace) {
  auto instance = Make(*m_logs, {});
  instance->SetPropertyValue("Name", TCIMValue("old"), kNoOptions);
  instance->SetPropertyValue("Caption", TCIMValue("c"), kNoOptions);
  instance->SetPropertyValue("Name", TCIMValue("new"), kNoOptions);
  const auto& properties = GetInstanceProperties(*instance);
  ASSERT_EQ(properties.size(), 2u);
  EXPECT_EQ(properties[0].first, "Name");
  EXPECT_EQ(properties[0].second, TCIMValue("new"));
  EXPECT_EQ(properties[1].first, "Caption");
  EXPECT_EQ(GetInstanceClassName(*instance), "QORXA_LinuxMessageLog");

  auto name = instance->GetProperty("Name", kNoOptions);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->GetName(), "Name");
  EXPECT_EQ(name->GetValue(), TCIMValue("new"));
  // A property that was not set still gives a handle, and its value is null; an empty handle would
  // mean something else, such as an injected fault.
  auto unset = instance->GetProperty("Description", kNoOptions);
  ASSERT_TRUE(unset);
  EXPECT_TRUE(unset->GetValue().IsNull());
  EXPECT_EQ(instance->GetClass(kNoOptions), m_logs);
}

TEST_F(RepositoryTest, ReferenceIsBuiltFromTheClassKeysOnly) {
  TCIMDateTime when;
  when.Set(2024, 1, 5, 14, 3, 27, 0, 60);
  // TimeWritten is not a key and must be missing from the path. LogCreationClassName is a key that
  // is not set here, and it is written with an empty value instead of being left out.
  auto record = Make(*m_records, {{"RecordID", TCIMValue("7")},
                                  {"LogName", TCIMValue(R"(/var/log/"odd")")},
                                  {"TimeWritten", TCIMValue(when)},
                                  {"CreationClassName", TCIMValue("QORXA_LinuxEventLogRecord")}});
  // The order is that of the bytes: LogCreationClassName comes before LogName because C is smaller
  // than N.
  EXPECT_EQ(record->GetReference(kNoOptions).ToString(),
            R"(root/cimv2:QORXA_LinuxEventLogRecord.CreationClassName="QORXA_LinuxEventLogRecord",)"
            R"(LogCreationClassName="",LogName="/var/log/\"odd\"",RecordID="7")");

  auto link =
      m_namespace->GetClass("QORXA_RecordInEventLog", kNoOptions)->CreateInstance(kNoOptions);
  // A reference used as a key value is written as its own path in quotes. LogRecord is not set and
  // so is empty.
  link->SetPropertyValue("MessageLog", TCIMValue(TCIMReference("root/cimv2", "L", {})), kNoOptions);
  EXPECT_EQ(link->GetReference(kNoOptions).ToString(),
            R"(root/cimv2:QORXA_RecordInEventLog.LogRecord="",MessageLog="root/cimv2:L")");
}

// The path follows the key values as they are when it is asked for, also after a commit and
// after a key is set again; other properties leave it alone.
TEST_F(RepositoryTest, ReferenceFollowsKeysSetAgain) {
  auto log = Make(*m_logs, {{"CreationClassName", TCIMValue("QORXA_LinuxMessageLog")},
                            {"Name", TCIMValue("/var/log/a")}});
  const std::string before = log->GetReference(kNoOptions).ToString();
  log->Commit(kNoOptions);
  log->SetPropertyValue("Description", TCIMValue("not a key"), kNoOptions);
  EXPECT_EQ(log->GetReference(kNoOptions).ToString(), before);
  // The instance is already committed, yet the path changes: it is formed from the current values
  // and is not fixed by Commit.
  log->SetPropertyValue("Name", TCIMValue("/var/log/b"), kNoOptions);
  EXPECT_EQ(log->GetReference(kNoOptions).ToString(),
            R"(root/cimv2:QORXA_LinuxMessageLog.CreationClassName="QORXA_LinuxMessageLog",)"
            R"(Name="/var/log/b")");
  const PropertyMap keys = {{"Name", TCIMValue("/var/log/b")},
                            {"CreationClassName", TCIMValue("QORXA_LinuxMessageLog")}};
  // Equality holds against a reference built directly from the same keys, not just against its
  // text.
  EXPECT_EQ(log->GetReference(kNoOptions),
            TCIMReference("root/cimv2", "QORXA_LinuxMessageLog", keys));
}

// Class and path can still be read after the namespace has ended, but committing, or asking the
// class for its namespace, throws because there is nothing left to reach.
TEST(RepositoryLifetime, InstancesOutliveTheirNamespace) {
  std::shared_ptr<ICIMInstance> committed, loose;
  {
    auto nameSpace = DataNamespace();
    auto cls = nameSpace->GetClass("QORXA_LinuxMessageLog", kNoOptions);
    committed = Make(*cls, {{"Name", TCIMValue("kept")}});
    committed->Commit(kNoOptions);
    // Left uncommitted so that its Commit below has real work to do; on the stored instance a
    // second commit would be ignored.
    loose = Make(*cls, {{"Name", TCIMValue("loose")}});
  }
  EXPECT_EQ(committed->GetClass(kNoOptions)->GetName(kNoOptions), "QORXA_LinuxMessageLog");
  EXPECT_EQ(committed->GetReference(kNoOptions).ToString(),
            R"(root/cimv2:QORXA_LinuxMessageLog.CreationClassName="",Name="kept")");
  EXPECT_THROW(loose->Commit(kNoOptions), THVXException);
  EXPECT_THROW(loose->GetClass(kNoOptions)->GetNamespace(kNoOptions), THVXException);
}

// A class keeps a handle of itself while its namespace lives; the namespace's end must drop
// it, or the class and everything it made would never be released.
TEST(RepositoryLifetime, AClassOutlivesItsNamespaceOnlyThroughHandlesOfItsOwn) {
  std::shared_ptr<ICIMClass> cls;
  // Watches the class without keeping it alive, so `expired` tells when the last owner has let go.
  std::weak_ptr<ICIMClass> watched;
  {
    auto nameSpace = DataNamespace();
    cls = nameSpace->GetClass("QORXA_LinuxMessageLog", kNoOptions);
    watched = cls;
    Make(*cls, {{"Name", TCIMValue("committed")}})->Commit(kNoOptions);
  }
  // The class can still create instances without its namespace; only storing them fails.
  auto late = Make(*cls, {{"Name", TCIMValue("late")}});
  EXPECT_EQ(late->GetClass(kNoOptions), cls);
  EXPECT_THROW(late->Commit(kNoOptions), THVXException);
  // Three owners are dropped in turn: the namespace with its committed instance at the end of the
  // scope, then this handle, then `late`. The class must live through the first two and go with
  // the third. A class that still held itself would survive them all.
  cls.reset();
  EXPECT_FALSE(watched.expired()) << "the late instance holds its class";
  late.reset();
  EXPECT_TRUE(watched.expired());
}

// A path handed out is written when it is first read; until then the instance may change or
// end, and the path must still read as it stood when it was handed out.
TEST(RepositoryReferences, AReferenceReadLateIsThePathOfWhenItWasHandedOut) {
  // B is set but is not a key yet, so it stays out of the paths until the class is added again
  // with both keys.
  TMemoryNamespace nameSpace("root/test");
  auto cls = nameSpace.AddClass("T", {"A"});
  auto instance = Make(*cls, {{"A", TCIMValue("1")}, {"B", TCIMValue("b")}});

  // None of the four references is read before the instance is gone. Each must keep what it saw:
  // A="1", then A="2" twice, then A="2" with B="b" once the class has two keys.
  const TCIMReference beforeKeyChange = instance->GetReference(kNoOptions);
  instance->SetPropertyValue("A", TCIMValue("2"), kNoOptions);
  const TCIMReference beforeOtherChange = instance->GetReference(kNoOptions);
  instance->SetPropertyValue("C", TCIMValue("not a key"), kNoOptions);
  const TCIMReference beforeNewKeys = instance->GetReference(kNoOptions);
  nameSpace.AddClass("T", {"A", "B"});
  const TCIMReference beforeTheEnd = instance->GetReference(kNoOptions);
  // Drops the last handle of the uncommitted instance, so the reads below cannot fall back on it.
  instance.reset();

  EXPECT_EQ(beforeKeyChange.ToString(), R"(root/test:T.A="1")");
  EXPECT_EQ(beforeOtherChange.ToString(), R"(root/test:T.A="2")");
  EXPECT_EQ(beforeNewKeys.ToString(), R"(root/test:T.A="2")");
  EXPECT_EQ(beforeTheEnd.ToString(), R"(root/test:T.A="2",B="b")");
  EXPECT_EQ(beforeTheEnd,
            TCIMReference("root/test", "T", {{"A", TCIMValue("2")}, {"B", TCIMValue("b")}}));
  EXPECT_FALSE(beforeTheEnd.IsEmpty());
}

// The output reads the paths of the associations on several threads, a log's path from all of
// them at once, by appending it to a text of its own; others ask for the text kept.
TEST(RepositoryReferences, APathReadOnSeveralThreadsAtOnceReadsTheSame) {
  TMemoryNamespace nameSpace("root/test");
  auto cls = nameSpace.AddClass("T", {"A"});
  auto instance = Make(*cls, {{"A", TCIMValue(R"(a "quoted" \ value)")}});
  const TCIMReference reference = instance->GetReference(kNoOptions);
  const std::string expected = R"(root/test:T.A="a \"quoted\" \\ value")";
  // Each text starts with a prefix, which shows that AppendTo adds to what is there and does not
  // replace it.
  std::vector<std::string> appended(8, "> ");
  std::vector<const std::string*> kept(8);
  std::vector<std::thread> readers;
  readers.reserve(appended.size() + kept.size());
  for (std::string& text : appended) {
    // Each thread writes to an element of its own and shares only the reference. The captures
    // point into the vectors, so these must not be resized before the joins.
    readers.emplace_back([&reference, &text] { reference.AppendTo(text); });
  }
  // `text` is a reference to a slot of the vector, so the address each thread stores remains after
  // the loop.
  for (const std::string*& text : kept) {
    readers.emplace_back([&reference, &text] { text = &reference.ToString(); });
  }
  // All threads must have ended before their results are compared; reading earlier would race with
  // the writes.
  for (std::thread& reader : readers) reader.join();
  for (const std::string& text : appended) EXPECT_EQ(text, "> " + expected);
  // The addresses are compared too: ToString returns the one text the reference keeps, even when
  // several threads ask for it first at the same time.
  for (const std::string* text : kept) {
    EXPECT_EQ(text, kept[0]) << "one text is kept";
    EXPECT_EQ(*text, expected);
  }
}

TEST(RepositoryClasses, AddingAClassAgainReplacesItsKeysAndKeepsItsInstances) {
  TMemoryNamespace nameSpace("root/test");
  auto cls = nameSpace.AddClass("T", {"B"});
  auto instance = Make(*cls, {{"A", TCIMValue("a")}, {"B", TCIMValue("b")}});
  instance->Commit(kNoOptions);
  EXPECT_EQ(instance->GetReference(kNoOptions).ToString(), R"(root/test:T.B="b")");
  // Returns the existing class object with new keys. Instances made earlier follow at once: the
  // path gains A and is written A before B although the keys were given as B, A.
  EXPECT_EQ(nameSpace.AddClass("T", {"B", "A"}), cls);
  EXPECT_EQ(instance->GetReference(kNoOptions).ToString(), R"(root/test:T.A="a",B="b")");
  // The commit made under the old keys is still there.
  EXPECT_EQ(nameSpace.GetCommitted("T").size(), 1u);
}

}  // namespace
