#include "recordread.h"

#include <cstdint>
#include <string>

#include "readers/lines/syslogline.h"
#include "readers/lines/syslogstamp.h"

using NQORHVX20::TCIMDateTime;
using NQORHVX20::THVXException;

namespace {

const char kConversionMessage[] = "Eventlog: Could not get integer conversion for date string.";
const char kBadDateMessage[] = "Eventlog: Bad date";

// The UTC offsets, in minutes east of UTC, that the host's date-time carries.
const int32_t kLowestOffset = -720;
const int32_t kHighestOffset = 840;

// The date-time that `set(result)` gives, or the fallback when the host refuses it (reported
// as a bad date of the stamp `text`).
template <class Set>
TCIMDateTime DateTimeOrFallback(const TLog& log, TSyslogClock& clock, std::string_view text,
                                Set&& set) {
  TCIMDateTime result;
  try {
    set(result);
    return result;
  } catch (const THVXException&) {
    WriteBadDate(log, text);
  }
  return FallbackDateTime(clock);
}

// An RFC 3339 stamp carries its own date, time and offset; only the host can still refuse it
// (an offset outside the range it holds).
TCIMDateTime Rfc3339DateTime(const TLog& log, TSyslogClock& clock, const sRfc3339Stamp& stamp,
                             std::string_view text) {
  if (!clock.IsTaken()) clock.TakeNow();
  return DateTimeOrFallback(log, clock, text, [&](TCIMDateTime& converted) {
    converted.Set(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second,
                  stamp.microsecond, stamp.utcOffset);
  });
}

}  // namespace

bool DateTimeCarriesOffset(long utcOffset) {
  return utcOffset >= kLowestOffset && utcOffset <= kHighestOffset;
}

// The host judges the local fields first, with an offset it carries, so that what is no date
// and time stays refused whatever the zone; only then are they moved to UTC. A UTC year beyond
// the host's years is refused as the host refuses its fields.
void SetLocalDateTime(TCIMDateTime* result, uint16_t year, uint16_t month, uint32_t day,
                      uint16_t hour, uint16_t minute, uint16_t second, uint32_t microsecond,
                      int32_t utcOffset) {
  if (DateTimeCarriesOffset(utcOffset)) {
    result->Set(year, month, day, hour, minute, second, microsecond,
                static_cast<int16_t>(utcOffset));
    return;
  }
  result->Set(year, month, day, hour, minute, second, microsecond, 0);
  sCivilMinute local;
  local.year = year;
  local.month = month;
  local.day = static_cast<uint16_t>(day);
  local.hour = hour;
  local.minute = minute;
  const sCivilMinute utc = UtcOfLocal(local, utcOffset);
  if (utc.year < 0 || utc.year > UINT16_MAX) {
    throw THVXException("UTC year " + std::to_string(utc.year) + " out of range");
  }
  result->Set(static_cast<uint16_t>(utc.year), utc.month, utc.day, utc.hour, utc.minute, second,
              microsecond, 0);
}

TCIMDateTime FallbackDateTime(TSyslogClock& clock) {
  if (!clock.IsTaken()) clock.TakeNow();
  TCIMDateTime result;
  SetLocalDateTime(&result, 1970, 1, 1, 12, 0, 0, 0, clock.CurrentOffset());
  return result;
}

void WriteBadDate(const TLog& log, std::string_view text) {
  std::string message(kBadDateMessage);
  message.append(text);
  log.WriteStatus(message);
}

TCIMDateTime StampDateTime(const TLog& log, TSyslogClock& clock, std::string_view text,
                           uint32_t microsecond) {
  if (!clock.IsTaken()) clock.TakeNow();
  sSyslogDate date;
  switch (ParseSyslogStamp(text, clock, &date)) {
    case EStampResult::eParsed:
      return DateTimeOrFallback(log, clock, text, [&](TCIMDateTime& converted) {
        SetLocalDateTime(&converted, date.year, date.month, date.day, date.hour, date.minute,
                         date.second, microsecond, date.utcOffset);
      });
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
