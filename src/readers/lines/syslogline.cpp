#include "readers/lines/syslogline.h"

#include <cstring>

#include "readers/lines/charclass.h"
#include "readers/lines/syslogstamp.h"
#include "readers/textscan.h"

using syslogchars::At;
using syslogchars::IsSpace;

// After group 1, `\s*([^:]+)([:]*)\s*(.*)` always matches once group 2 can start, because
// "." takes any byte, so the first greedy choice of each later piece is final. Group 2 can
// start after the whole blank run when a non-colon follows it; otherwise Perl backtracking
// gives the run's last white-space character to group 2, and with no run there is no match.
bool MatchSyslogLine(std::string_view line, sSyslogLine* groups) {
  size_t start = 0;
  sSyslogStamp parts;
  const size_t stampEnd = ScanSyslogStamp(line, &start, &parts);
  if (stampEnd == std::string_view::npos) return false;
  const size_t n = line.size();
  size_t i = stampEnd;
  while (i < n && IsSpace(At(line, i))) ++i;
  size_t sourceStart;
  if (i < n && line[i] != ':')
    sourceStart = i;
  else if (i > stampEnd)
    sourceStart = i - 1;
  else
    return false;
  const void* colon = std::memchr(line.data() + sourceStart + 1, ':', n - sourceStart - 1);
  const size_t sourceEnd =
      colon ? static_cast<size_t>(static_cast<const char*>(colon) - line.data()) : n;
  size_t j = sourceEnd;
  while (j < n && line[j] == ':') ++j;
  const size_t colonsEnd = j;
  while (j < n && IsSpace(At(line, j))) ++j;
  groups->timestamp = line.substr(start, stampEnd - start);
  groups->source = line.substr(sourceStart, sourceEnd - sourceStart);
  groups->colons = line.substr(sourceEnd, colonsEnd - sourceEnd);
  groups->message = line.substr(j);
  return true;
}

sSyslogFields SplitSyslogLine(std::string_view line) {
  sSyslogFields fields;
  sSyslogLine groups;
  if (!MatchSyslogLine(line, &groups)) {
    fields.stamp = line;
    fields.message = line;
    return fields;
  }
  fields.matched = true;
  fields.stamp = groups.timestamp;
  if (groups.colons.empty()) {
    fields.message = groups.source;
    return fields;
  }
  const textscan::sFirstToken split = textscan::SplitFirstToken(groups.source, " ");
  fields.hostName = split.token;
  fields.source = split.rest;
  fields.message = groups.message;
  return fields;
}

