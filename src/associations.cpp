#include "associations.h"

#include <memory>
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

}  // namespace

// Ties each record that the host holds to the message log whose "Name" is the record's
// "LogName". The last log found is remembered, so records of one log that follow one another
// cost one search of the logs. A host failure while enumerating ends the run; one while
// handling a record costs only that record's association.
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
                " enumerating CIM instances for " + kMessageLogClass + " OR " + kRecordClass +
                " Error Code: " + error.GetMessage());
    return false;
  }

  bool created = false;
  std::string rememberedName;
  TCIMReference rememberedReference{std::shared_ptr<ICIMNamespace>(), PropertyMap()};
  // By index, as the records are handed out: a zero-based position below the list's length.
  // NOLINTNEXTLINE(modernize-loop-convert)
  for (std::size_t index = 0; index < recordInstances.size(); ++index) {
    const std::shared_ptr<ICIMInstance>& record = recordInstances[index];
    try {
      if (!HVX_HANDLE_OK(record)) continue;
      const TCIMValue logNameValue = PropertyValue(*record, kLogNameProperty);
      std::string converted;
      const std::string& logName = ValueText(logNameValue, converted);
      if (logName.empty()) continue;
      if (logName != rememberedName) {
        bool found = false;
        for (const std::shared_ptr<ICIMInstance>& log : logs) {
          if (!HVX_HANDLE_OK(log)) continue;
          const TCIMValue nameValue = PropertyValue(*log, kNameProperty);
          std::string convertedName;
          if (ValueText(nameValue, convertedName) != logName) continue;
          TCIMReference reference = log->GetReference(PropertyMap());
          rememberedReference = std::move(reference);
          rememberedName = logName;
          found = true;
          break;
        }
        if (!found) continue;
      }
      // The entries of the association's map, set in the map's order without the map.
      TCIMValue logRecord(record->GetReference(PropertyMap()));
      collector.GenerateCIMInstanceWith(
          [&](ICIMInstance& association) {
            association.SetPropertyValue(kLogRecordProperty, std::move(logRecord), PropertyMap());
            association.SetPropertyValue(kMessageLogProperty, TCIMValue(rememberedReference),
                                         PropertyMap());
          },
          className);
      created = true;
    } catch (const THVXException&) {
      // This record stays without association; the remembered log is still valid.
    }
  }
  return created;
}

