// Reading one log line into a record: its fields and its time stamp as a host date-time, with
// the collector's Status messages for stamps that do not convert.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/host.h"
#include "readers/lines/syslogclock.h"
#include "recordlist.h"
#include "tlog.h"

// True when the host's date-time carries the UTC offset (minutes east of UTC): -720 to +840.
bool DateTimeCarriesOffset(long utcOffset);

// Sets `result` to the local date and time at `utcOffset` (minutes east of UTC). A zone whose
// offset the host does not carry still gives its records their instant: the same instant in
// UTC, at offset +000. Fields that the host refuses as a local date and time pass its
// exception, whatever the offset.
void SetLocalDateTime(NQORHVX20::TCIMDateTime* result, uint16_t year, uint16_t month, uint32_t day,
                      uint16_t hour, uint16_t minute, uint16_t second, uint32_t microsecond,
                      int32_t utcOffset);

// The date-time of a classic time-stamp text against the clock (whose "today" is taken here
// if it is not yet), with the given microseconds, or the fallback 1970-01-01 12:00:00 at the
// current offset; an offset that the host does not carry gives UTC (SetLocalDateTime). A
// number that does not fit in 32 bits and a date that the host rejects are reported at Status
// through `log`; an exception from the fallback itself passes to the caller.
NQORHVX20::TCIMDateTime StampDateTime(const TLog& log, TSyslogClock& clock, std::string_view text,
                                      uint32_t microsecond = 0);

// The date-time that a record gets when its own cannot be used: 1970-01-01 12:00:00 at the
// clock's current offset (its "today" is taken here if it is not yet), or that instant in UTC
// when the host does not carry the offset.
NQORHVX20::TCIMDateTime FallbackDateTime(TSyslogClock& clock);

// Reports at Status that the host refused the date-time of a record's stamp `text`.
void WriteBadDate(const TLog& log, std::string_view text);

// The line's host name, source, message and time stamp into `record`, as SplitSyslogLine
// reads them: an RFC 3339 stamp gives its own date, time, microseconds and offset (a date-time
// that the host refuses is reported as for a classic stamp and gives the fallback); a classic
// stamp is read against the clock, with its fraction; any other line has its whole text read
// as a classic stamp.
void ReadRecordLine(const TLog& log, TSyslogClock& clock, std::string_view line,
                    sLogRecord* record);
