// The classic syslog configuration (/etc/syslog.conf): the files that its rules write to.
// Free of the host: which of them exist is for the caller to test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The action of every rule, in the order of the rules, as a candidate log file. A rule is a
// line that is no comment ("#" after blanks and tabs); a line whose last character other than
// blanks and tabs is a backslash continues on the next line, whose leading blanks and tabs go,
// as syslog daemons read it (a comment line never starts a continued rule, but inside one every
// line is part of it; a backslash on the last line leaves the rule as it stands). The rule's
// selector is its first token, ended by a blank or, when the rule has no blank, a tab; the
// action is the whole rest after that delimiter, its leading blanks and tabs removed, and a
// leading "-" (write without sync) removed. The last line counts without a final line feed.
// The text may hold NUL bytes; an action is taken whole, not cut at one.
std::vector<std::string> ReadSyslogConfActions(std::string_view text);
