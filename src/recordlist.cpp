#include "recordlist.h"

#include <utility>

using NQORHVX20::PropertyMap;
using NQORHVX20::TCIMValue;

namespace {

// A text property is left out when empty; an entry already held keeps its value. Names are
// added in ascending order where the callers can, so `hint` (the end) is mostly right, and a
// wrong hint costs only the search it would have saved.
void AddText(const char* name, std::string&& text, PropertyMap* properties) {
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
  AddText("HostName", std::move(record.hostName), properties);
  AddText("Message", std::move(record.message), properties);
  properties->emplace_hint(properties->end(), "MessageTimestamp", TCIMValue(record.stamp));
  AddText("Source", std::move(record.source), properties);
}

void AddRecordKeys(uint64_t recordId, PropertyMap* properties) {
  // "CreationClassName" sorts before every other name of a record.
  properties->emplace_hint(properties->begin(), "CreationClassName", RecordClassValue());
  properties->emplace("LogCreationClassName", MessageLogClassValue());
  properties->emplace("RecordID", TCIMValue(std::to_string(recordId)));
}

void TLogRecordList::StartLog(const std::string& logFile) { m_logNames.emplace_back(logFile); }

void TLogRecordList::Reserve(std::size_t count) { m_records.reserve(m_records.size() + count); }

sLogRecord& TLogRecordList::Append() {
  sLogRecord& record = m_records.emplace_back();
  record.log = static_cast<uint32_t>(m_logNames.empty() ? 0 : m_logNames.size() - 1);
  return record;
}

PropertyMap TLogRecordList::TakeProperties(std::size_t index) {
  sLogRecord& record = m_records[index];
  PropertyMap properties;
  const uint64_t recordId = record.recordId;
  const uint32_t log = record.log;
  AddLineProperties(std::move(record), &properties);
  if (log < m_logNames.size()) properties.emplace("LogName", m_logNames[log]);
  AddRecordKeys(recordId, &properties);
  return properties;
}
