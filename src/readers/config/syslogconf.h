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
// line is part of it; a backslash on the last line leaves the rule as it stands). A line that
// is empty or holds only blanks and tabs is no rule and ends a continued rule as it stands, so
// a stray backslash costs no rule after it. Blanks, tabs and carriage returns at the end of a
// rule are no part of it, so files written with CRLF line ends or trailing blanks read as
// without them. The rule's selector is its first token, ended by a blank or, when the rule has
// no blank, a tab; the action is the whole rest after that delimiter, its leading blanks and
// tabs removed, and a leading "-" (write without sync) removed. The action is not checked or
// rewritten otherwise: a comment after it stays part of it. The last line counts without a
// final line feed. The text may hold NUL bytes; an action is taken whole, not cut at one.
std::vector<std::string> ReadSyslogConfActions(std::string_view text);
