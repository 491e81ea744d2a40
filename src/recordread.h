// Reading one log line into a record: its fields and its time stamp as a host date-time, with
// the collector's Status messages for stamps that do not convert.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/host.h"
#include "readers/lines/syslogclock.h"
#include "recordlist.h"
#include "tlog.h"

// The date-time of a classic time-stamp text against the clock (whose "today" is taken here
// if it is not yet), with the given microseconds, or the fallback 1970-01-01 12:00:00 at the
// current offset. A number that does not fit in 32 bits and a date that the host rejects are
// reported at Status through `log`; an exception from the fallback itself passes to the caller.
NQORHVX20::TCIMDateTime StampDateTime(const TLog& log, TSyslogClock& clock, std::string_view text,
                                      uint32_t microsecond = 0);

// The date-time that a record gets when its own cannot be used: 1970-01-01 12:00:00 at the
// clock's current offset (its "today" is taken here if it is not yet).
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
