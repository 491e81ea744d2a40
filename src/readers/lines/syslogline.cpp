#include "readers/lines/syslogline.h"

#include <cstring>

#include "readers/lines/charclass.h"
#include "readers/lines/rfc3339stamp.h"
#include "readers/lines/syslogstamp.h"
#include "readers/textscan.h"

using syslogchars::At;
using syslogchars::IsSpace;

namespace {

// The line's tail after a time stamp that ends at `stampEnd`: the source field, its colons and
// the message of `\s*([^:]+)([:]*)\s*(.*)`. That always matches once group 2 can start,
// because "." takes any byte, so the first greedy choice of each later piece is final. Group 2
// can start after the whole blank run when a non-colon follows it; otherwise Perl backtracking
// gives the run's last white-space character to group 2, and with no run there is no match.
bool ScanTail(std::string_view line, std::size_t stampEnd, sSyslogLine* groups) {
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
  groups->source = line.substr(sourceStart, sourceEnd - sourceStart);
  groups->colons = line.substr(sourceEnd, colonsEnd - sourceEnd);
  groups->message = line.substr(j);
  return true;
}

// The record fields of a tail: with colons after the source field, the field is split at its
// first blank into host name and source and the message follows the colons; without, the
// message is the source field.
void TakeTail(const sSyslogLine& groups, sSyslogFields* fields) {
  if (groups.colons.empty()) {
    fields->message = groups.source;
    return;
  }
  const textscan::sFirstToken split = textscan::SplitFirstToken(groups.source, " ");
  fields->hostName = split.token;
  fields->source = split.rest;
  fields->message = groups.message;
}

// The digits of a fraction that directly follows a classic stamp (".575226"), or an empty
// view; `*end` is moved past them.
std::string_view ClassicFraction(std::string_view line, std::size_t* end) {
  std::size_t i = *end;
  if (i >= line.size() || line[i] != '.') return {};
  ++i;
  const std::size_t first = i;
  while (i < line.size() && syslogchars::IsDigit(At(line, i))) ++i;
  if (i == first) return {};
  *end = i;
  return line.substr(first, i - first);
}

// Microseconds from fraction digits: the first six, zero-padded.
uint32_t Microseconds(std::string_view digits) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    value = value * 10 + (i < digits.size() ? static_cast<uint32_t>(digits[i] - '0') : 0);
  }
  return value;
}

}  // namespace

bool MatchSyslogLine(std::string_view line, sSyslogLine* groups) {
  size_t start = 0;
  sSyslogStamp parts;
  const size_t stampEnd = ScanSyslogStamp(line, &start, &parts);
  if (stampEnd == std::string_view::npos) return false;
  sSyslogLine tail;
  if (!ScanTail(line, stampEnd, &tail)) return false;
  *groups = tail;
  groups->timestamp = line.substr(start, stampEnd - start);
  return true;
}

sSyslogFields SplitSyslogLine(std::string_view line) {
  sSyslogFields fields;
  sSyslogLine groups;

  const std::size_t rfcEnd = ScanRfc3339Stamp(line, &fields.rfc3339);
  if (rfcEnd != std::string_view::npos) {
    const std::size_t rfcBegin = line.find_first_not_of(" \t\n\v\f\r");
    fields.stamp = line.substr(rfcBegin, rfcEnd - rfcBegin);
    if (rfcEnd == line.size()) {
      fields.shape = ELineShape::eRfc3339;
      fields.message = line;
      return fields;
    }
    if (IsSpace(At(line, rfcEnd)) && ScanTail(line, rfcEnd, &groups)) {
      fields.shape = ELineShape::eRfc3339;
      TakeTail(groups, &fields);
      return fields;
    }
  }

  size_t start = 0;
  sSyslogStamp parts;
  size_t stampEnd = ScanSyslogStamp(line, &start, &parts);
  if (stampEnd != std::string_view::npos) {
    const std::string_view stamp = line.substr(start, stampEnd - start);
    const std::string_view fraction = ClassicFraction(line, &stampEnd);
    if (!fraction.empty() && stampEnd == line.size()) {
      // Nothing but a stamp with its fraction: the stamp is read, the line is the message.
      fields.shape = ELineShape::eClassic;
      fields.stamp = stamp;
      fields.microsecond = Microseconds(fraction);
      fields.message = line;
      return fields;
    }
    // A tail that cannot follow the fraction is read as it stands after the plain stamp.
    if (fraction.empty() || !ScanTail(line, stampEnd, &groups)) {
      stampEnd = start + stamp.size();
      if (!ScanTail(line, stampEnd, &groups)) {
        fields.stamp = line;
        fields.message = line;
        return fields;
      }
    } else {
      fields.microsecond = Microseconds(fraction);
    }
    fields.shape = ELineShape::eClassic;
    fields.stamp = stamp;
    TakeTail(groups, &fields);
    return fields;
  }
  fields.stamp = line;
  fields.message = line;
  return fields;
}
