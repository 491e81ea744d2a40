// TLogRecordList: the records of a collection tied to their logs, and the properties that a
// record's instance gets, as a map (TakeProperties) or set straight on it (SetProperties).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hostkit.h"
#include "recordlist.h"
#include "suitehelpers.h"

namespace {

using hvxkit::kMessageLogClass;
using hvxkit::kRecordClass;
using NQORHVX20::PropertyMap;
using NQORHVX20::TCIMValue;
using TEntries = std::vector<std::pair<std::string, std::string>>;

// Fills TLogRecordList log by log and checks that a record's properties come out the same as a map
// and as set on an instance. A record can be taken only once, so the tests fill equal lists and
// Taken takes the same index from one list each way. Fill gives every record the same time stamp,
// which leaves texts, log name and record number to tell records apart. The last test works
// without a list and adds the properties of a record to a map that already holds some.
const char kStampText[] = "20261214065102.000000+000";

// Must stay in step with kStampText: 14 December 2026, 06:51:02, with zero microseconds and a zero
// offset, reads 20261214065102.000000+000.
NQORHVX20::TCIMDateTime Stamp() {
  NQORHVX20::TCIMDateTime stamp;
  stamp.Set(2026, 12, 14, 6, 51, 2, 0, 0);
  return stamp;
}

// The three texts share one type, so swapped arguments would compile; the order is host, source,
// message. The record number is the caller's choice, and the list is expected to hand it back
// unchanged as RecordID.
void Fill(sLogRecord& record, const std::string& hostName, const std::string& source,
          const std::string& message, uint64_t recordId) {
  record.hostName = hostName;
  record.source = source;
  record.message = message;
  record.stamp = Stamp();
  record.recordId = recordId;
}

// Keeps the iteration order of the map, so comparing the result with a written list checks the
// order of the names as well as the values.
TEntries Texts(const PropertyMap& properties) {
  TEntries entries;
  for (const auto& [name, value] : properties) entries.emplace_back(name, value.ToString());
  return entries;
}

// The instances that SetProperties fills: a class of the repository the host keeps in memory.
class RecordListTest : public ::testing::Test {
 protected:
  // The entries that SetProperties gives a fresh instance, in the order they were set.
  TEntries SetOnInstance(TLogRecordList& records, std::size_t index) {
    // Created from an empty map, so that the entries read back are those that SetProperties has
    // set.
    const std::shared_ptr<NQORHVX20::ICIMInstance> instance =
        m_class->CreateInstance(PropertyMap());
    records.SetProperties(index, *instance);
    return hvxkit::THostKit::Properties(*instance);
  }

  // Both ways of taking record `index` of two equal lists agree; returns the entries.
  TEntries Taken(TLogRecordList& forMap, TLogRecordList& forInstance, std::size_t index) {
    // The lists must be two objects filled alike, since each gives up its record here. The entries
    // are compared as sequences, so SetProperties has to set them in the order of the map.
    TEntries fromMap = Texts(forMap.TakeProperties(index));
    EXPECT_EQ(SetOnInstance(forInstance, index), fromMap);
    return fromMap;
  }

 private:
  NQORHVX20::TMemoryNamespace m_namespace{"root/cimv2"};
  // Declared after m_namespace because its initializer calls that member, and members are
  // initialized in the order of their declaration.
  std::shared_ptr<NQORHVX20::ICIMClass> m_class = m_namespace.AddClass(
      kRecordClass, {"CreationClassName", "LogCreationClassName", "LogName", "RecordID"});
};

TEST_F(RecordListTest, ARecordHasItsLineLogAndKeyPropertiesInNameOrder) {
  TLogRecordList records;
  EXPECT_TRUE(records.Empty());
  records.StartLog("/var/log/messages");
  Fill(records.Append(), "web01", "kernel", "usb 1-1: new device", 2);
  EXPECT_EQ(records.Size(), 1u);
  EXPECT_FALSE(records.Empty());

  // The map is kept, as its value types are checked below and it later serves as the expected
  // result for the instance.
  PropertyMap map = records.TakeProperties(0);
  EXPECT_EQ(Texts(map), (TEntries{{"CreationClassName", kRecordClass},
                                  {"HostName", "web01"},
                                  {"LogCreationClassName", kMessageLogClass},
                                  {"LogName", "/var/log/messages"},
                                  {"Message", "usb 1-1: new device"},
                                  {"MessageTimestamp", kStampText},
                                  {"RecordID", "2"},
                                  {"Source", "kernel"}}));
  // Stops the test on a null pointer, which the next line would dereference.
  ASSERT_NE(map.at("MessageTimestamp").GetDateTimePtr(), nullptr);
  EXPECT_EQ(*map.at("MessageTimestamp").GetDateTimePtr(), Stamp());
  EXPECT_EQ(map.at("LogName").GetType(), TCIMValue::EType::eString);

  // A second list with the same record, because the record of the first has already been taken.
  TLogRecordList again;
  again.StartLog("/var/log/messages");
  Fill(again.Append(), "web01", "kernel", "usb 1-1: new device", 2);
  EXPECT_EQ(SetOnInstance(again, 0), Texts(map));
}

TEST_F(RecordListTest, EmptyTextsOfTheLineAreLeftOut) {
  struct TCase {
    std::string hostName, source, message;
    TEntries line;  // the entries of the line, the keys and the log name aside
  };
  const TCase cases[] = {
      {"h",
       "s",
       "m",
       {{"HostName", "h"}, {"Message", "m"}, {"MessageTimestamp", kStampText}, {"Source", "s"}}},
      {"", "s", "m", {{"Message", "m"}, {"MessageTimestamp", kStampText}, {"Source", "s"}}},
      {"h", "", "m", {{"HostName", "h"}, {"Message", "m"}, {"MessageTimestamp", kStampText}}},
      {"h", "s", "", {{"HostName", "h"}, {"MessageTimestamp", kStampText}, {"Source", "s"}}},
      {"", "", "", {{"MessageTimestamp", kStampText}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("host '" + c.hostName + "' source '" + c.source + "' message '" + c.message + "'");
    TLogRecordList forMap, forInstance;
    // Both lists get the same log and record, as Taken requires.
    for (TLogRecordList* records : {&forMap, &forInstance}) {
      records->StartLog("/var/log/x");
      Fill(records->Append(), c.hostName, c.source, c.message, 9);
    }
    TEntries expected = c.line;
    expected.emplace_back("CreationClassName", kRecordClass);
    expected.emplace_back("LogCreationClassName", kMessageLogClass);
    expected.emplace_back("LogName", "/var/log/x");
    expected.emplace_back("RecordID", "9");
    // The keys and the log name were appended behind the entries of the line. Sorting restores
    // name order, for example moving CreationClassName in front of HostName.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Taken(forMap, forInstance, 0), expected);
  }
}

// The log name of each record across several logs, a log without records among them.
TEST_F(RecordListTest, EachRecordBelongsToTheLogStartedLastBeforeIt) {
  TLogRecordList forMap, forInstance;
  for (TLogRecordList* records : {&forMap, &forInstance}) {
    records->StartLog("/var/log/a");
    Fill(records->Append(), "h", "s", "a1", 2);
    Fill(records->Append(), "h", "s", "a2", 3);
    records->StartLog("/var/log/empty");
    records->StartLog("/var/log/b");
    Fill(records->Append(), "h", "s", "b1", 4);
    records->StartLog("/var/log/a");
    Fill(records->Append(), "h", "s", "a again", 5);
  }
  ASSERT_EQ(forMap.Size(), 4u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"a1", "/var/log/a"}, {"a2", "/var/log/a"}, {"b1", "/var/log/b"}, {"a again", "/var/log/a"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    const TEntries entries = Taken(forMap, forInstance, i);
    // Stays in place when the record has no LogName entry, so a missing name shows up differently
    // from a wrong one.
    std::string logName = "(none)";
    for (const auto& [name, text] : entries) {
      if (name == "LogName") logName = text;
    }
    EXPECT_EQ(logName, expected[i].second);
  }
}

// Logs taken whole (AddLog) and records appended one by one, an empty log among them: every
// record keeps its place and its log, visited in order, backwards and out of order.
TEST_F(RecordListTest, LogsTakenWholeAndRecordsAppendedKeepTheirOrderAndLogs) {
  // Builds the records of a whole log from their messages alone. All get number 7, so only the
  // message and the log name can show that a record is in its right place.
  const auto records = [](std::initializer_list<const char*> messages) {
    std::vector<sLogRecord> read(messages.size());
    std::size_t i = 0;
    for (const char* message : messages) Fill(read[i++], "h", "s", message, 7);
    return read;
  };
  TLogRecordList forMap, forInstance, scattered;
  for (TLogRecordList* list : {&forMap, &forInstance, &scattered}) {
    list->AddLog("/var/log/a", records({"a1", "a2", "a3"}));
    list->AddLog("/var/log/empty", records({}));
    list->StartLog("/var/log/b");
    Fill(list->Append(), "h", "s", "b1", 7);
    list->AddLog("/var/log/c", records({"c1"}));
    list->AddLog("/var/log/empty2", records({}));
    // No StartLog comes before this record, so it goes to the log added last, even though that one
    // was added without records: c2 is expected under /var/log/empty2, not /var/log/c.
    Fill(list->Append(), "h", "s", "c2", 7);
    list->AddLog("/var/log/d", records({"d1", "d2"}));
    // An empty log that stays empty shares its start with the next one.
    list->AddLog("/var/log/empty3", records({}));
    // Starts at the same record index as the empty log before it. The later log has to win, so e1
    // is expected under /var/log/e.
    list->AddLog("/var/log/e", records({"e1"}));
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"a1", "/var/log/a"}, {"a2", "/var/log/a"}, {"a3", "/var/log/a"},
      {"b1", "/var/log/b"}, {"c1", "/var/log/c"}, {"c2", "/var/log/empty2"},
      {"d1", "/var/log/d"}, {"d2", "/var/log/d"}, {"e1", "/var/log/e"}};
  // Ends the test if the counts differ, as the loops below use the indexes of the expected list on
  // all three lists.
  ASSERT_EQ(forMap.Size(), expected.size());
  // Records can be taken once each: the map list in order, the instance list backwards, the
  // third list jumping across its blocks (every fourth index, modulo the count, which is 9).
  const auto check = [&](std::size_t i, const TEntries& entries) {
    SCOPED_TRACE(expected[i].first);
    std::string message = "(none)", logName = "(none)";
    for (const auto& [name, text] : entries) {
      if (name == "Message") message = text;
      if (name == "LogName") logName = text;
    }
    EXPECT_EQ(message, expected[i].first);
    EXPECT_EQ(logName, expected[i].second);
  };
  for (std::size_t i = 0; i < expected.size(); ++i) check(i, Texts(forMap.TakeProperties(i)));
  // The test reads i before the decrement, so the body sees 8 down to 0 and the unsigned index
  // does not wrap inside it.
  for (std::size_t i = expected.size(); i-- > 0;) check(i, SetOnInstance(forInstance, i));
  for (std::size_t step = 0; step < expected.size(); ++step) {
    // Visits 0, 4, 8, 3, 7, 2, 6, 1, 5. Since 4 and 9 share no factor, each index comes up exactly
    // once; a count divisible by 2 would repeat indexes and take records twice.
    const std::size_t i = step * 4 % expected.size();
    check(i, Texts(scattered.TakeProperties(i)));
  }
}

// Without a log the LogName entry is absent, not present with an empty text. The second record,
// with empty texts too, is left with the two class names, the stamp and its number.
TEST_F(RecordListTest, WithoutAnyLogStartedRecordsHaveNoLogName) {
  TLogRecordList forMap, forInstance;
  for (TLogRecordList* records : {&forMap, &forInstance}) {
    Fill(records->Append(), "h", "s", "m", 1);
    Fill(records->Append(), "", "", "", 2);
  }
  EXPECT_EQ(Taken(forMap, forInstance, 0), (TEntries{{"CreationClassName", kRecordClass},
                                                     {"HostName", "h"},
                                                     {"LogCreationClassName", kMessageLogClass},
                                                     {"Message", "m"},
                                                     {"MessageTimestamp", kStampText},
                                                     {"RecordID", "1"},
                                                     {"Source", "s"}}));
  EXPECT_EQ(Taken(forMap, forInstance, 1), (TEntries{{"CreationClassName", kRecordClass},
                                                     {"LogCreationClassName", kMessageLogClass},
                                                     {"MessageTimestamp", kStampText},
                                                     {"RecordID", "2"}}));
}

// Entries already in the map win over those of the record: the host stays "kept host" and the id
// "kept id", although web01 and 3 are offered. Names not yet held are added, and the unrelated one
// is left alone.
TEST(RecordPropertyParts, AddingKeepsTheEntriesAlreadyHeld) {
  PropertyMap properties;
  properties.emplace("HostName", TCIMValue("kept host"));
  properties.emplace("RecordID", TCIMValue("kept id"));
  properties.emplace("Other", TCIMValue("x"));
  sLogRecord record;
  Fill(record, "web01", "cron", "job done", 3);
  // The record is given away here, so its number is passed to AddRecordKeys as a separate value.
  AddLineProperties(std::move(record), &properties);
  AddRecordKeys(3, &properties);
  EXPECT_EQ(Texts(properties), (TEntries{{"CreationClassName", kRecordClass},
                                         {"HostName", "kept host"},
                                         {"LogCreationClassName", kMessageLogClass},
                                         {"Message", "job done"},
                                         {"MessageTimestamp", kStampText},
                                         {"Other", "x"},
                                         {"RecordID", "kept id"},
                                         {"Source", "cron"}}));
}

}  // namespace
