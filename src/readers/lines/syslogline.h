// The classic syslog line ("Dec 25 06:04:02 host prog[42]: message"): its matcher and the
// split into the fields that a record takes. Free of the host.
//
// The matcher is a hand-written scanner that accepts exactly the lines that the regular
// expression below accepts as a full match and yields the same groups, leftmost-greedy with
// backtracking, under the character classes that syslogstamp.h describes; "." matches any
// byte.
#pragma once

#include <cstdint>
#include <string_view>

#include "readers/lines/rfc3339stamp.h"

// Classic syslog line: time stamp (group 1), source field (2), its colons (3), message (4).
inline constexpr char kSyslogLinePattern[] =
    "^\\s*([[:alpha:]]{3}\\s+\\d+\\s\\d{2}[:]\\d{2}[:]\\d{2})\\s*([^:]+)([:]*)\\s*(.*)";

// The four groups of a line that matches kSyslogLinePattern; views into that line.
struct sSyslogLine {
  std::string_view timestamp;
  std::string_view source;
  std::string_view colons;
  std::string_view message;
};

// True when the whole line matches kSyslogLinePattern; then *groups holds its groups.
// *groups is left unchanged otherwise.
bool MatchSyslogLine(std::string_view line, sSyslogLine* groups);

// The shapes of line that the collector reads.
enum class ELineShape {
  eOther,    // no known shape: the whole line is the message and the text of its stamp
  eClassic,  // "Dec 25 06:04:02 host prog: msg", the stamp optionally with ".fraction"
  eRfc3339,  // "2026-12-25T06:04:02.575226+00:00 host prog: msg"
};

// The content of one log line as the record properties take it; views into the line. Empty
// views stand for properties that the line does not give.
struct sSyslogFields {
  ELineShape shape = ELineShape::eOther;
  // eClassic: the classic stamp's text (group 1 of kSyslogLinePattern, without a fraction);
  // eRfc3339: the stamp's text; eOther: the whole line, read as a stamp.
  std::string_view stamp;
  uint32_t microsecond = 0;  // eClassic: the first six digits of the stamp's fraction
  sRfc3339Stamp rfc3339;     // eRfc3339: the stamp
  std::string_view hostName;
  std::string_view source;
  std::string_view message;
};

// Splits a line into its stamp, host name, source and message.
// - A line that begins (after optional white space) with a valid RFC 3339 stamp followed by
//   white space is read with that stamp, and the rest as the tail of a classic line; a line
//   that is only such a stamp gives that stamp and the whole line as its message.
// - Otherwise a line of the classic shape (kSyslogLinePattern) gives its groups. A classic
//   stamp directly followed by "." and digits takes them as its fraction, and the tail is read
//   after them; a line that is only such a stamp and fraction gives them and the whole line as
//   its message.
// - Any other line gives the whole line as stamp text and message.
// The tail: when colons follow the source field, the field is split at its first blank
// (textscan::SplitFirstToken with " ") into host name and source and the message is the text
// after the colons; otherwise the message is the source field.
sSyslogFields SplitSyslogLine(std::string_view line);
