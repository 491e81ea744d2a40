// Record-in-log associations: each record instance that the host holds, tied to the message
// log instance of the file it came from.
#pragma once

#include <string>

#include "tlog.h"

// Enumerates the message-log and record instances that the host holds and makes, through the
// collector, one association instance per record whose "LogName" is the "Name" of a held log:
// its "LogRecord" the record's reference, its "MessageLog" the log's. True when any was made.
// A host failure while enumerating ends the run with a Status message; one while handling a
// record costs only that record's association.
bool MakeRecordAssociations(TLog& collector, const std::string& className);
