// TEventLog's reading of one log record: the line's properties, its time stamp as a CIM
// date-time, and the key properties with the library-wide record numbering.
#include <string>
#include <string_view>
#include <utility>

#include "syslogparse.h"
#include "teventlog.h"

using NQORHVX20::TCIMDateTime;
using NQORHVX20::TCIMValue;
using NQORHVX20::THVXException;

namespace {

const char kConversionMessage[] = "Eventlog: Could not get integer conversion for date string.";
const char kBadDateMessage[] = "Eventlog: Bad date";
const char kMessageLogClass[] = "QORXA_LinuxMessageLog";
const char kRecordClass[] = "QORXA_LinuxEventLogRecord";

// The next record number. It lives as long as the loaded library and is shared by every
// collector and request; 64 bits wide so that no number repeats within one load.
uint64_t gNextRecordId = 1;

// A null value is not added, and an entry already held under the name keeps its value. The
// hint is where the name belongs, when the caller knows it (a wrong hint costs only the
// search that it would have saved); the key is built once, in its map entry.
template <class Value>
void SetProperty(PropertyMap& map, PropertyMap::const_iterator hint, const char* name,
                 Value&& value) {
  if (value.IsNull()) return;
  map.emplace_hint(hint, name, std::forward<Value>(value));
}

template <class Value>
void SetProperty(PropertyMap& map, const char* name, Value&& value) {
  if (value.IsNull()) return;
  map.emplace(name, std::forward<Value>(value));
}

// The constant key values, built once: copies of them share their text.
const TCIMValue& MessageLogClassValue() {
  static const TCIMValue value(kMessageLogClass);
  return value;
}
const TCIMValue& RecordClassValue() {
  static const TCIMValue value(kRecordClass);
  return value;
}

// The date-time of a time-stamp text against the collector's clock, or the fallback
// 1970-01-01 12:00:00 at the current offset. Reports a number that does not fit in 32 bits and
// a date that the host rejects; an exception from the fallback itself passes to the caller.
TCIMDateTime StampDateTime(const TLog& log, TSyslogClock& clock, std::string_view text) {
  TCIMDateTime result;
  if (!clock.IsTaken()) clock.TakeNow();
  sSyslogDate date;
  switch (ParseSyslogStamp(text, clock, &date)) {
    case EStampResult::eParsed:
      try {
        result.Set(date.year, date.month, date.day, date.hour, date.minute, date.second, 0,
                   date.utcOffset);
        return result;
      } catch (const THVXException&) {
        std::string message(kBadDateMessage);
        message.append(text);
        log.WriteStatus(message);
      }
      break;
    case EStampResult::eConversionFailed:
      log.WriteStatus(kConversionMessage);
      break;
    case EStampResult::eNoMatch:
    case EStampResult::eUnknownMonth:
      break;
  }
  result.Set(1970, 1, 1, 12, 0, 0, 0, clock.CurrentOffset());
  return result;
}

}  // namespace

// The stamp of a line in the classic shape is read from the line's own time-stamp group
// exactly as GetDate reads it; any other line has its whole text read as a stamp. The line is
// taken by value, so its buffer becomes the message's: a record costs no second copy of it.
PropertyMap TEventLog::GetRecordProperties(std::string line) {
  const sSyslogFields fields = SplitSyslogLine(line);
  TCIMValue stamp(StampDateTime(*this, m_clock, fields.stamp));
  std::string hostName(fields.hostName);
  std::string source(fields.source);
  const std::size_t messageSize = fields.message.size();
  const std::size_t messageStart =
      messageSize == 0 ? 0 : static_cast<std::size_t>(fields.message.data() - line.data());
  std::string message = std::move(line);
  message.erase(messageStart + messageSize);
  message.erase(0, messageStart);

  // In the order of the names, each at the end.
  PropertyMap properties;
  if (!hostName.empty())
    SetProperty(properties, properties.end(), "HostName", TCIMValue(std::move(hostName)));
  if (!message.empty())
    SetProperty(properties, properties.end(), "Message", TCIMValue(std::move(message)));
  SetProperty(properties, properties.end(), "MessageTimestamp", std::move(stamp));
  if (!source.empty())
    SetProperty(properties, properties.end(), "Source", TCIMValue(std::move(source)));
  return properties;
}

// "Today" is the one the collector took at its first time stamp, so all records of a run are
// read against the same date.
TCIMDateTime TEventLog::GetDate(std::string text) { return StampDateTime(*this, m_clock, text); }

uint32_t TEventLog::GetMonth(std::string name) { return SyslogMonth(name); }

// The number is used up only when all three entries were built. "CreationClassName" sorts
// before every other name of a record.
void TEventLog::GetLogRecordKeyProperties() {
  SetProperty(m_currentInstance, "LogCreationClassName", MessageLogClassValue());
  SetProperty(m_currentInstance, m_currentInstance.begin(), "CreationClassName",
              RecordClassValue());
  SetProperty(m_currentInstance, "RecordID", TCIMValue(std::to_string(gNextRecordId)));
  ++gNextRecordId;
}
