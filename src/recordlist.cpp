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

sLogRecord& TLogRecordList::Append() {
  if (m_blocks.empty()) {
    m_blocks.emplace_back();
    m_starts.push_back(0);
  }
  sLogRecord& record = m_blocks.back().emplace_back();
  record.log = static_cast<uint32_t>(m_logNames.empty() ? 0 : m_logNames.size() - 1);
  ++m_size;
  return record;
}

void TLogRecordList::AddLog(const std::string& logFile, std::vector<sLogRecord>&& records) {
  StartLog(logFile);
  // Room for one more block grows twofold, so that many logs move the blocks a few times,
  // not once a log; nothing after it allocates.
  if (m_blocks.size() == m_blocks.capacity()) m_blocks.reserve(2 * m_blocks.size() + 1);
  if (m_starts.size() == m_starts.capacity()) m_starts.reserve(2 * m_starts.size() + 1);
  const auto log = static_cast<uint32_t>(m_logNames.size() - 1);
  for (sLogRecord& record : records) record.log = log;
  m_starts.push_back(m_size);
  m_size += records.size();
  m_blocks.push_back(std::move(records));
}

sLogRecord& TLogRecordList::At(std::size_t index) {
  if (m_cursor >= m_blocks.size() || index < m_starts[m_cursor] ||
      index - m_starts[m_cursor] >= m_blocks[m_cursor].size()) {
    // The last block whose first record is not after `index`; empty blocks share their start
    // with the next one, so it is the one that holds the record.
    m_cursor = static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), index) -
                                        m_starts.begin()) -
               1;
  }
  return m_blocks[m_cursor][index - m_starts[m_cursor]];
}

template <class Visit>
void TLogRecordList::VisitProperties(std::size_t index, Visit&& visit) {
  sLogRecord& record = At(index);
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
