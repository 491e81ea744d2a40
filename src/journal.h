// The journal as a log source: where it lives, and its newest entries as records, read from
// `journalctl -o json` through the host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "readers/journal/journalentry.h"
#include "readers/lines/syslogclock.h"
#include "recordlist.h"
#include "tlog.h"

// The journal's directory: "/var/log/journal" when it is a directory (the persistent
// journal), else "/run/log/journal" when that is one (the volatile journal), else "". A host
// failure while testing counts as no directory.
std::string JournalDirectory();

// The record of one entry: its host name, source and message moved into `record`, and its
// time stamp the realtime as local date and time with the UTC offset in force at that instant,
// microseconds kept (in UTC at +000 when the host does not carry that offset). An entry without
// realtime gets the fallback 1970-01-01 12:00:00 at the clock's current offset (the clock's "today"
// is taken here if it is not yet); so does one whose date-time the host refuses, which is reported
// at Status as a refused syslog stamp is, with the realtime's digits as its text. An exception from
// the fallback itself passes to the caller. The record's number and log are left alone.
void ReadJournalRecord(const TLog& log, TSyslogClock& clock, sJournalEntry&& entry,
                       sLogRecord* record);

// The newest `cap` entries of the journal in `dir` (cap 0 counts as 1), newest first, as
// records without number or log, appended to `records`. Runs journalctl through the host with
// `dir` as the directory it reads, so that a host root maps it. `*truncated` tells whether the
// journal holds older entries than those kept. Messages go through `log` at Status:
// "Log File(s) may be empty: DIR" when journalctl gives no entry, one message naming the count
// and DIR when lines of its output held no JSON object (those lines give no record), and
// "Could not read data from file DIR" when journalctl could not be run; only then is the result
// false. Time stamps as ReadJournalRecord makes them, against `clock`.
bool ReadJournalRecords(const TLog& log, TSyslogClock& clock, const std::string& dir, uint64_t cap,
                        std::vector<sLogRecord>* records, bool* truncated);
