// The names that a log's rotated files have under the dated scheme (dateext): the log's name
// (less its extension ending), a date suffix written in the configured format, the extension
// ending, and optionally "." and the compression extension. Free of the host: the caller
// lists the rotation directory and reads the files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "readers/config/logrotateconf.h"

// The date suffix's format in force: dateformat as given, else -%Y%m%d, or -%Y%m%d%H for a
// log rotated hourly.
std::string DateSuffixFormat(const sLogConf& conf);

// One rotated file of the dated scheme.
struct sDatedRotation {
  std::string entry;        // the directory entry's name
  bool compressed = false;  // it ends in "." and the compression extension
};

// The entries that are the log's rotated files, newest first by the time that their date
// suffix encodes, entries of the same time in name order. An entry is NAME, a suffix that the
// format matches as a whole, EXTENSION, then optionally "." and `compressExt`. In the format
// %Y stands for four digits; %m, %d, %H, %M, %S and %V for two; %s for one to twenty, as many
// as stand there; every other character stands for itself. The time is the one of %s when the
// format has it, after the date and time of the other fields (a missing year counts as 1970, a
// missing month or day as 1; %V, the week, counts only without month and day).
std::vector<sDatedRotation> DatedRotations(const std::vector<std::string>& entries,
                                           std::string_view name, std::string_view extension,
                                           std::string_view compressExt, std::string_view format);
