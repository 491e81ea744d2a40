#include "recordread.h"

#include <string>

#include "readers/lines/syslogline.h"
#include "readers/lines/syslogstamp.h"

using NQORHVX20::TCIMDateTime;
using NQORHVX20::THVXException;

namespace {

const char kConversionMessage[] = "Eventlog: Could not get integer conversion for date string.";
const char kBadDateMessage[] = "Eventlog: Bad date";

}  // namespace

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

void ReadRecordLine(const TLog& log, TSyslogClock& clock, std::string_view line,
                    sLogRecord* record) {
  const sSyslogFields fields = SplitSyslogLine(line);
  record->stamp = StampDateTime(log, clock, fields.stamp);
  record->hostName.assign(fields.hostName);
  record->message.assign(fields.message);
  record->source.assign(fields.source);
}
