#include "associations.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "schema/eventlogschema.h"

using NQORHVX20::ICIMClass;
using NQORHVX20::ICIMInstance;
using NQORHVX20::ICIMNamespace;
using NQORHVX20::PropertyMap;
using NQORHVX20::TAddToVectorCallback;
using NQORHVX20::TCIMReference;
using NQORHVX20::TCIMValue;
using NQORHVX20::THVXException;

namespace {

namespace schema = eventlog_schema;

const char* const kMessageLogClass = schema::kMessageLogClass;
const char* const kRecordClass = schema::kRecordClass;
const std::string kLogNameProperty = schema::kLogName;
const std::string kNameProperty = schema::kName;
const std::string kLogRecordProperty = schema::kLogRecord;
const std::string kMessageLogProperty = schema::kMessageLog;

// The value of an instance's property; null when the property is missing or its handle empty.
TCIMValue PropertyValue(ICIMInstance& instance, const std::string& name) {
  std::shared_ptr<NQORHVX20::ICIMProperty> property = instance.GetProperty(name, PropertyMap());
  if (!HVX_HANDLE_OK(property)) return TCIMValue();
  return property->GetValue();
}

// The value as text. A string value's own text is handed out without a copy; any other is
// converted into `converted`.
const std::string& ValueText(const TCIMValue& value, std::string& converted) {
  if (const std::string* text = value.GetStringPtr()) return *text;
  converted = value.ToString();
  return converted;
}

// The held logs by their "Name", the first log of a name winning. Each log's name is read from
// the host once, and only when a record asks for a name not read yet, in the logs' order, so
// that records of many logs cost time linear in the logs. A log whose name could not be read
// (a host failure, or no value) is read again by the next search.
class TLogIndex {
 public:
  explicit TLogIndex(const std::vector<std::shared_ptr<ICIMInstance>>& logs) : m_logs(logs) {}

  // The reference of the first log named `name`, or null when no held log has that name.
  const TCIMReference* Find(const std::string& name) {
    std::size_t log = kNone;
    const auto known = m_byName.find(name);
    if (known != m_byName.end()) log = known->second;
    // Logs whose name could not be read (no value) are read again first, in their order.
    for (auto unread = m_unread.begin(); log == kNone && unread != m_unread.end();) {
      if (ReadName(*unread, name, &log)) {
        unread = m_unread.erase(unread);
      } else {
        ++unread;
      }
    }
    for (; log == kNone && m_next < m_logs.size(); ++m_next) {
      if (!HVX_HANDLE_OK(m_logs[m_next])) continue;
      if (!ReadName(m_next, name, &log)) m_unread.push_back(m_next);
    }
    if (log == kNone) return nullptr;
    sEntry& entry = m_entries[log];
    if (!entry.referenced) {
      entry.reference = m_logs[log]->GetReference(PropertyMap());
      entry.referenced = true;
    }
    return &entry.reference;
  }

 private:
  struct sEntry {
    bool referenced = false;
    TCIMReference reference{std::shared_ptr<ICIMNamespace>(), PropertyMap()};
  };

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Reads the name of log `index` into the index; false when it has no value. `*log` is set
  // to the first log of that name when it is `name`. A host failure passes to the caller and
  // leaves the log unread.
  bool ReadName(std::size_t index, const std::string& name, std::size_t* log) {
    const TCIMValue nameValue = PropertyValue(*m_logs[index], kNameProperty);
    if (nameValue.IsNull()) return false;
    std::string converted;
    const std::string& logName = ValueText(nameValue, converted);
    const auto inserted = m_byName.emplace(logName, index);
    if (logName == name) *log = inserted.first->second;
    return true;
  }

  const std::vector<std::shared_ptr<ICIMInstance>>& m_logs;
  std::size_t m_next = 0;
  std::vector<std::size_t> m_unread;
  std::unordered_map<std::string, std::size_t> m_byName;
  std::unordered_map<std::size_t, sEntry> m_entries;
};

}  // namespace

// Ties each record that the host holds to the message log whose "Name" is the record's
// "LogName". The last log found is remembered, so records of one log that follow one another
// cost no search, and the logs are indexed by name as they are read. A host failure while
// enumerating ends the run; one while handling a record costs only that record's association.
bool MakeRecordAssociations(TLog& collector, const std::string& className) {
  std::vector<std::shared_ptr<ICIMInstance>> logs;
  std::vector<std::shared_ptr<ICIMInstance>> recordInstances;
  try {
    ICIMClass* cimClass = collector.GetCIMClass();
    if (!HVX_HANDLE_OK(cimClass)) return false;
    std::shared_ptr<ICIMNamespace> nameSpace = cimClass->GetNamespace(PropertyMap());
    if (!HVX_HANDLE_OK(nameSpace)) return false;
    std::shared_ptr<ICIMClass> logClass = nameSpace->GetClass(kMessageLogClass, PropertyMap());
    if (HVX_HANDLE_OK(logClass)) {
      logClass->EnumerateInstances(TAddToVectorCallback<ICIMInstance>(logs), 0, PropertyMap());
    }
    std::shared_ptr<ICIMClass> recordClass = nameSpace->GetClass(kRecordClass, PropertyMap());
    if (HVX_HANDLE_OK(recordClass)) {
      recordClass->EnumerateInstances(TAddToVectorCallback<ICIMInstance>(recordInstances), 0,
                                      PropertyMap());
    }
  } catch (const THVXException& error) {
    collector.WriteStatus("Eventlog association encountered an error" + std::string(7, '\t') +
                          " enumerating CIM instances for " + kMessageLogClass + " OR " +
                          kRecordClass + " Error Code: " + error.GetMessage());
    return false;
  }

  bool created = false;
  TLogIndex index(logs);
  std::string rememberedName;
  const TCIMReference* rememberedReference = nullptr;
  for (const std::shared_ptr<ICIMInstance>& record : recordInstances) {
    try {
      if (!HVX_HANDLE_OK(record)) continue;
      const TCIMValue logNameValue = PropertyValue(*record, kLogNameProperty);
      std::string converted;
      const std::string& logName = ValueText(logNameValue, converted);
      if (logName.empty()) continue;
      if (rememberedReference == nullptr || logName != rememberedName) {
        const TCIMReference* reference = index.Find(logName);
        if (reference == nullptr) continue;
        rememberedReference = reference;
        rememberedName = logName;
      }
      // The entries of the association's map, set in the map's order without the map.
      TCIMValue logRecord(record->GetReference(PropertyMap()));
      collector.GenerateCIMInstanceWith(
          [&](ICIMInstance& association) {
            association.SetPropertyValue(kLogRecordProperty, std::move(logRecord), PropertyMap());
            association.SetPropertyValue(kMessageLogProperty, TCIMValue(*rememberedReference),
                                         PropertyMap());
          },
          className);
      created = true;
    } catch (const THVXException&) {
      // This record stays without association; the logs found so far stay found.
    }
  }
  return created;
}
