#include "recordlist.h"

#include "schema/eventlogschema.h"

#include <algorithm>
#include <utility>

using NQORHVX20::PropertyMap;
using NQORHVX20::TCIMValue;

namespace {

namespace schema = eventlog_schema;

// The names of a record's properties, built once so that every entry shares them.
const std::string kCreationClassName = schema::kCreationClassName;
const std::string kHostName = schema::kHostName;
const std::string kLogCreationClassName = schema::kLogCreationClassName;
const std::string kLogName = schema::kLogName;
const std::string kMessage = schema::kMessage;
const std::string kMessageTimestamp = schema::kMessageTimestamp;
const std::string kRecordId = schema::kRecordId;
const std::string kSource = schema::kSource;

// The parts of a record's properties that a caller asks for.
enum : unsigned {
  kLineParts = 1,  // what the line gives: HostName, Message, MessageTimestamp, Source
  kLogNamePart = 2,
  kKeyParts = 4,  // CreationClassName, LogCreationClassName, RecordID
  kAllParts = kLineParts | kLogNamePart | kKeyParts,
};

// Hands `visit(name, value)` the asked-for entries of a record's map in ascending order of
// their names, moving the record's texts into the values; a text the line does not give
// (empty) is left out, as is the log name when `logName` is null.
template <class Visit>
void VisitRecord(sLogRecord& record, const TCIMValue* logName, unsigned parts, Visit&& visit) {
  const bool line = (parts & kLineParts) != 0;
  const bool keys = (parts & kKeyParts) != 0;
  if (keys) visit(kCreationClassName, TCIMValue(RecordClassValue()));
  if (line && !record.hostName.empty()) visit(kHostName, TCIMValue(std::move(record.hostName)));
  if (keys) visit(kLogCreationClassName, TCIMValue(MessageLogClassValue()));
  if ((parts & kLogNamePart) != 0 && logName != nullptr) visit(kLogName, TCIMValue(*logName));
  if (line && !record.message.empty()) visit(kMessage, TCIMValue(std::move(record.message)));
  if (line) visit(kMessageTimestamp, TCIMValue(record.stamp));
  if (keys) visit(kRecordId, TCIMValue(std::to_string(record.recordId)));
  if (line && !record.source.empty()) visit(kSource, TCIMValue(std::move(record.source)));
}

// Adds an entry, keeping any entry already held under the name. Names mostly arrive in
// ascending order, so the end is the hint.
void AddEntry(PropertyMap* properties, const std::string& name, TCIMValue&& value) {
  properties->emplace_hint(properties->end(), name, std::move(value));
}

}  // namespace

const TCIMValue& MessageLogClassValue() {
  static const TCIMValue value(schema::kMessageLogClass);
  return value;
}

const TCIMValue& RecordClassValue() {
  static const TCIMValue value(schema::kRecordClass);
  return value;
}

void AddLineProperties(sLogRecord&& record, PropertyMap* properties) {
  VisitRecord(record, nullptr, kLineParts,
              [properties](const std::string& name, TCIMValue&& value) {
                AddEntry(properties, name, std::move(value));
              });
}

void AddRecordKeys(uint64_t recordId, PropertyMap* properties) {
  sLogRecord keys;
  keys.recordId = recordId;
  VisitRecord(keys, nullptr, kKeyParts, [properties](const std::string& name, TCIMValue&& value) {
    properties->emplace(name, std::move(value));
  });
}

void TLogRecordList::StartLog(const std::string& logFile) { m_logNames.emplace_back(logFile); }

// Room grows at least twofold, so that a request over many logs moves the records held so far
// a few times, not once per log.
void TLogRecordList::Reserve(std::size_t count) {
  const std::size_t needed = m_records.size() + count;
  if (needed > m_records.capacity()) m_records.reserve(std::max(needed, 2 * m_records.capacity()));
}

sLogRecord& TLogRecordList::Append() {
  sLogRecord& record = m_records.emplace_back();
  record.log = static_cast<uint32_t>(m_logNames.empty() ? 0 : m_logNames.size() - 1);
  return record;
}

template <class Visit>
void TLogRecordList::VisitProperties(std::size_t index, Visit&& visit) {
  sLogRecord& record = m_records[index];
  const TCIMValue* logName = record.log < m_logNames.size() ? &m_logNames[record.log] : nullptr;
  VisitRecord(record, logName, kAllParts, std::forward<Visit>(visit));
}

PropertyMap TLogRecordList::TakeProperties(std::size_t index) {
  PropertyMap properties;
  VisitProperties(index, [&properties](const std::string& name, TCIMValue&& value) {
    AddEntry(&properties, name, std::move(value));
  });
  return properties;
}

void TLogRecordList::SetProperties(std::size_t index, NQORHVX20::ICIMInstance& instance) {
  VisitProperties(index, [&instance](const std::string& name, TCIMValue&& value) {
    instance.SetPropertyValue(name, std::move(value), PropertyMap());
  });
}
