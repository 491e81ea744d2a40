#include "recordread.h"

#include <string>

#include "readers/lines/syslogline.h"
#include "readers/lines/syslogstamp.h"

using NQORHVX20::TCIMDateTime;
using NQORHVX20::THVXException;

namespace {

const char kConversionMessage[] = "Eventlog: Could not get integer conversion for date string.";
const char kBadDateMessage[] = "Eventlog: Bad date";

// An RFC 3339 stamp carries its own date, time and offset; only the host can still refuse it
// (an offset outside the range it holds).
TCIMDateTime Rfc3339DateTime(const TLog& log, TSyslogClock& clock, const sRfc3339Stamp& stamp,
                             std::string_view text) {
  if (!clock.IsTaken()) clock.TakeNow();
  TCIMDateTime result;
  try {
    result.Set(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second,
               stamp.microsecond, stamp.utcOffset);
    return result;
  } catch (const THVXException&) {
    WriteBadDate(log, text);
  }
  return FallbackDateTime(clock);
}

}  // namespace

TCIMDateTime FallbackDateTime(TSyslogClock& clock) {
  if (!clock.IsTaken()) clock.TakeNow();
  TCIMDateTime result;
  result.Set(1970, 1, 1, 12, 0, 0, 0, clock.CurrentOffset());
  return result;
}

void WriteBadDate(const TLog& log, std::string_view text) {
  std::string message(kBadDateMessage);
  message.append(text);
  log.WriteStatus(message);
}

TCIMDateTime StampDateTime(const TLog& log, TSyslogClock& clock, std::string_view text,
                           uint32_t microsecond) {
  TCIMDateTime result;
  if (!clock.IsTaken()) clock.TakeNow();
  sSyslogDate date;
  switch (ParseSyslogStamp(text, clock, &date)) {
    case EStampResult::eParsed:
      try {
        result.Set(date.year, date.month, date.day, date.hour, date.minute, date.second,
                   microsecond, date.utcOffset);
        return result;
      } catch (const THVXException&) {
        WriteBadDate(log, text);
      }
      break;
    case EStampResult::eConversionFailed:
      log.WriteStatus(kConversionMessage);
      break;
    case EStampResult::eNoMatch:
    case EStampResult::eUnknownMonth:
      break;
  }
  return FallbackDateTime(clock);
}

void ReadRecordLine(const TLog& log, TSyslogClock& clock, std::string_view line,
                    sLogRecord* record) {
  const sSyslogFields fields = SplitSyslogLine(line);
  record->stamp = fields.shape == ELineShape::eRfc3339
                      ? Rfc3339DateTime(log, clock, fields.rfc3339, fields.stamp)
                      : StampDateTime(log, clock, fields.stamp, fields.microsecond);
  record->hostName.assign(fields.hostName);
  record->message.assign(fields.message);
  record->source.assign(fields.source);
}
