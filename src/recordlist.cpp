#include "recordlist.h"

#include <algorithm>
#include <utility>

using NQORHVX20::PropertyMap;
using NQORHVX20::TCIMValue;

namespace {

// The names of a record's properties, in ascending byte order.
const std::string kCreationClassName = "CreationClassName";
const std::string kHostName = "HostName";
const std::string kLogCreationClassName = "LogCreationClassName";
const std::string kLogName = "LogName";
const std::string kMessage = "Message";
const std::string kMessageTimestamp = "MessageTimestamp";
const std::string kRecordId = "RecordID";
const std::string kSource = "Source";

// A text property is left out when empty; an entry already held keeps its value. Names are
// added in ascending order where the callers can, so `hint` (the end) is mostly right, and a
// wrong hint costs only the search it would have saved.
void AddText(const std::string& name, std::string&& text, PropertyMap* properties) {
  if (text.empty()) return;
  properties->emplace_hint(properties->end(), name, TCIMValue(std::move(text)));
}

}  // namespace

const TCIMValue& MessageLogClassValue() {
  static const TCIMValue value(eventlog_class::kMessageLog);
  return value;
}

const TCIMValue& RecordClassValue() {
  static const TCIMValue value(eventlog_class::kRecord);
  return value;
}

void AddLineProperties(sLogRecord&& record, PropertyMap* properties) {
  AddText(kHostName, std::move(record.hostName), properties);
  AddText(kMessage, std::move(record.message), properties);
  properties->emplace_hint(properties->end(), kMessageTimestamp, TCIMValue(record.stamp));
  AddText(kSource, std::move(record.source), properties);
}

void AddRecordKeys(uint64_t recordId, PropertyMap* properties) {
  // "CreationClassName" sorts before every other name of a record.
  properties->emplace_hint(properties->begin(), kCreationClassName, RecordClassValue());
  properties->emplace(kLogCreationClassName, MessageLogClassValue());
  properties->emplace(kRecordId, TCIMValue(std::to_string(recordId)));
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

// Hands `visit(name, value)` the entries of a record's map in ascending order of their names,
// moving the record's texts into the values: the one definition of what a record's instance
// holds, whether it is put into a map or set on an instance straight away.
template <class Visit>
void TLogRecordList::VisitProperties(std::size_t index, Visit&& visit) {
  sLogRecord& record = m_records[index];
  visit(kCreationClassName, TCIMValue(RecordClassValue()));
  if (!record.hostName.empty()) visit(kHostName, TCIMValue(std::move(record.hostName)));
  visit(kLogCreationClassName, TCIMValue(MessageLogClassValue()));
  if (record.log < m_logNames.size()) visit(kLogName, TCIMValue(m_logNames[record.log]));
  if (!record.message.empty()) visit(kMessage, TCIMValue(std::move(record.message)));
  visit(kMessageTimestamp, TCIMValue(record.stamp));
  visit(kRecordId, TCIMValue(std::to_string(record.recordId)));
  if (!record.source.empty()) visit(kSource, TCIMValue(std::move(record.source)));
}

PropertyMap TLogRecordList::TakeProperties(std::size_t index) {
  PropertyMap properties;
  VisitProperties(index, [&properties](const std::string& name, TCIMValue&& value) {
    properties.emplace_hint(properties.end(), name, std::move(value));
  });
  return properties;
}

void TLogRecordList::SetProperties(std::size_t index, NQORHVX20::ICIMInstance& instance) {
  VisitProperties(index, [&instance](const std::string& name, TCIMValue&& value) {
    instance.SetPropertyValue(name, std::move(value), PropertyMap());
  });
}
