// The classic syslog line ("Dec 25 06:04:02 host prog[42]: message"): its matcher and the
// split into the fields that a record takes. Free of the host.
//
// The matcher is a hand-written scanner that accepts exactly the lines that the regular
// expression below accepts as a full match and yields the same groups, leftmost-greedy with
// backtracking, under the character classes that syslogstamp.h describes; "." matches any
// byte.
#pragma once

#include <string_view>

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

// The content of one log line as the record properties take it; views into the line. Empty
// views stand for properties that the line does not give.
struct sSyslogFields {
  bool matched = false;    // the line has the classic shape
  std::string_view stamp;  // the text whose time stamp is parsed: group 1, or the line
  std::string_view hostName;
  std::string_view source;
  std::string_view message;
};

// Splits a line into time-stamp text, host name, source and message. A line of another shape
// gives the whole line as stamp text and message. When colons follow the source field, the
// field is split at its first blank (textscan::SplitFirstToken with " ") into host name and
// source and the message is the text after the colons; otherwise the message is the source
// field.
sSyslogFields SplitSyslogLine(std::string_view line);
