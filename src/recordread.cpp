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

// What a line gives its record before the clock's zone rules and the host are asked: the
// stamp's text (for the messages), its fields, and how it read. A classic stamp that parsed
// has every field but the offset; an RFC 3339 stamp has all of them and its microseconds.
struct sLineStamp {
  std::string_view text;
  sSyslogDate date;
  uint32_t microsecond = 0;
  ELineShape shape = ELineShape::eOther;
  EStampResult result = EStampResult::eNoMatch;
};

// The part of reading a line that depends on nothing but the line and the clock's "today"
// (which must be taken): the record's texts, and the stamp as far as sLineStamp holds it.
void ReadLineFields(const TSyslogClock& clock, std::string_view line, sLogRecord* record,
                    sLineStamp* stamp) {
  const sSyslogFields fields = SplitSyslogLine(line);
  stamp->text = fields.stamp;
  stamp->shape = fields.shape;
  if (fields.shape == ELineShape::eRfc3339) {
    const sRfc3339Stamp& own = fields.rfc3339;
    stamp->date =
        sSyslogDate{own.year, own.month, own.day, own.hour, own.minute, own.second, own.utcOffset};
    stamp->microsecond = own.microsecond;
    stamp->result = EStampResult::eParsed;
  } else {
    stamp->result = ReadSyslogStampFields(fields.stamp, clock, &stamp->date);
    stamp->microsecond = fields.microsecond;
  }
  record->hostName.assign(fields.hostName);
  record->message.assign(fields.message);
  record->source.assign(fields.source);
}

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

// The date-time of a parsed classic stamp, or of one that did not parse (`result`): the
// stamp's local fields at its offset, or the fallback, with the messages of StampDateTime.
TCIMDateTime ClassicDateTime(const TLog& log, TSyslogClock& clock, EStampResult result,
                             const sSyslogDate& date, std::string_view text, uint32_t microsecond) {
  switch (result) {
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

// The record's date-time from what ReadLineFields read. An RFC 3339 stamp carries its own
// date, time and offset; only the host can still refuse it (an offset outside the range it
// holds). A classic stamp's offset is asked of the clock here, in the order of the lines.
TCIMDateTime FinishStamp(const TLog& log, TSyslogClock& clock, sLineStamp& stamp) {
  sSyslogDate& date = stamp.date;
  if (stamp.shape == ELineShape::eRfc3339) {
    return DateTimeOrFallback(log, clock, stamp.text, [&](TCIMDateTime& converted) {
      converted.Set(date.year, date.month, date.day, date.hour, date.minute, date.second,
                    stamp.microsecond, date.utcOffset);
    });
  }
  if (stamp.result == EStampResult::eParsed) {
    date.utcOffset =
        clock.OffsetAt(date.year, date.month, date.day, date.hour, date.minute, date.second);
  }
  return ClassicDateTime(log, clock, stamp.result, date, stamp.text, stamp.microsecond);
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
  const EStampResult result = ParseSyslogStamp(text, clock, &date);
  return ClassicDateTime(log, clock, result, date, text, microsecond);
}

void ReadRecordLine(const TLog& log, TSyslogClock& clock, std::string_view line,
                    sLogRecord* record) {
  if (!clock.IsTaken()) clock.TakeNow();
  sLineStamp stamp;
  ReadLineFields(clock, line, record, &stamp);
  record->stamp = FinishStamp(log, clock, stamp);
}

void ReadRecordLines(const TLog& log, TSyslogClock& clock,
                     const std::vector<std::string_view>& lines, sLogRecord* records) {
  for (std::size_t index = 0; index < lines.size(); ++index) {
    ReadRecordLine(log, clock, lines[index], &records[index]);
  }
}
