// Reading one log line into a record: its fields and its time stamp as a host date-time, with
// the collector's Status messages for stamps that do not convert.
#pragma once

#include <string_view>

#include "host/host.h"
#include "readers/lines/syslogclock.h"
#include "recordlist.h"
#include "tlog.h"

// The date-time of a time-stamp text against the clock (whose "today" is taken here if it is
// not yet), or the fallback 1970-01-01 12:00:00 at the current offset. A number that does not
// fit in 32 bits and a date that the host rejects are reported at Status through `log`; an
// exception from the fallback itself passes to the caller.
NQORHVX20::TCIMDateTime StampDateTime(const TLog& log, TSyslogClock& clock,
                                      std::string_view text);

// The line's host name, source, message and time stamp into `record`. The stamp of a line in
// the classic shape is read from the line's own time-stamp group; any other line has its whole
// text read as a stamp.
void ReadRecordLine(const TLog& log, TSyslogClock& clock, std::string_view line,
                    sLogRecord* record);
