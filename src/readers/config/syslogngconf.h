// syslog-ng's configuration (/etc/syslog-ng/syslog-ng.conf and the files it includes): the
// files its destinations write to and the patterns it includes. Free of the host.
#pragma once

#include <string_view>

#include "readers/config/configentry.h"

// The files that the text's destinations write to and the patterns that it includes, in the
// order in which they stand:
//
// - file("PATH" ...) or file('PATH' ...) inside the braces of a destination, named
//   ("destination d_syslog { file("/var/log/syslog"); };") or inline in a log statement
//   ("destination { file(...); };"), gives its first argument as written; the options after
//   it (template(...), owner(...)) give nothing, nor does a file() nested inside another
//   option. A path holding "$" (a macro) or "`" (a substitution), an empty one, and a first
//   argument that is no string give nothing. file() elsewhere (a source reading a file) and
//   the bodies of "block destination" definitions give nothing; "destination(NAME)" only
//   refers to one.
// - @include "PATTERN" (or 'PATTERN', or a bare word) gives the pattern as written, absolute
//   or relative. Other "@" pragmas (@version, @define, @module) are passed over to the line end.
// - "#" outside strings starts a comment to the line end. In double-quoted strings a backslash
//   takes the next character: "\"" and "\\" stand for that character, any other pair stays as
//   written; single-quoted strings hold their text as it stands up to the next "'".
//
// Any bytes are read without failing, in time linear in the text: an unterminated string runs
// to the end of the text and gives no entry; unbalanced braces are ignored, and parentheses
// left open end at the next ";" or "}", which no argument list holds outside strings.
TConfigEntries ReadSyslogNgConf(std::string_view text);
