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

// A null value is not added, and an entry already held under the name keeps its value.
void SetProperty(PropertyMap& map, const char* name, TCIMValue value) {
  if (value.IsNull()) return;
  map.try_emplace(name, std::move(value));
}

// SetProperty for a name that sorts after every name the map holds: inserted at the end
// without a search, and, as there, never over an entry of the same name.
void AppendProperty(PropertyMap& map, const char* name, TCIMValue value) {
  if (value.IsNull()) return;
  map.emplace_hint(map.end(), name, std::move(value));
}

void AppendText(PropertyMap& map, const char* name, std::string_view text) {
  if (!text.empty()) AppendProperty(map, name, TCIMValue(std::string(text)));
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
// exactly as GetDate reads it; any other line has its whole text read as a stamp.
PropertyMap TEventLog::GetRecordProperties(std::string line) {
  PropertyMap properties;
  const sSyslogFields fields = SplitSyslogLine(line);
  // In the order of the names.
  AppendText(properties, "HostName", fields.hostName);
  AppendText(properties, "Message", fields.message);
  AppendProperty(properties, "MessageTimestamp",
                 TCIMValue(StampDateTime(*this, m_clock, fields.stamp)));
  AppendText(properties, "Source", fields.source);
  return properties;
}

// "Today" is the one the collector took at its first time stamp, so all records of a run are
// read against the same date.
TCIMDateTime TEventLog::GetDate(std::string text) { return StampDateTime(*this, m_clock, text); }

uint32_t TEventLog::GetMonth(std::string name) { return SyslogMonth(name); }

// The number is used up only when all three entries were built.
void TEventLog::GetLogRecordKeyProperties() {
  SetProperty(m_currentInstance, "LogCreationClassName", TCIMValue(kMessageLogClass));
  SetProperty(m_currentInstance, "CreationClassName", TCIMValue(kRecordClass));
  SetProperty(m_currentInstance, "RecordID", TCIMValue(std::to_string(gNextRecordId)));
  ++gNextRecordId;
}
