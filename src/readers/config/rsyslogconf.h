// rsyslog's configuration (/etc/rsyslog.conf and the files it includes): the files its rules
// write to and the patterns it includes. Free of the host.
#pragma once

#include <string_view>

#include "readers/config/configentry.h"

// The files that the text's actions write to and the patterns that it includes, in the order in
// which they stand. Both syntaxes that the daemon reads, mixed as it reads them:
//
// - A path action, "/path" or "-/path" (the "-" mark removed), gives the path as written up to
//   the first ";" (a template follows), blank, tab, carriage return or line end; the rest of
//   its line is options or comment. It counts wherever an action can stand: after a selector
//   ("auth,authpriv.*  /var/log/auth.log", also continued over lines with "\"), after "&",
//   after a property filter (':msg, contains, "x"'), after "if EXPR then" (the expression runs
//   to the word "then", over any number of lines), alone inside a "{ }" block, and
//   ":omfile:/path" or ":omfile:-/path". "/*" opens a comment, never a path.
// - action(...) with type "omfile" gives its "file" parameter as written (parameter names and
//   the type value in any case, values in double or single quotes, a backslash before a quote
//   or a backslash standing for that character). Other types, and dynaFile, give nothing.
// - "$IncludeConfig PATTERN" (the directive name in any case) gives the first word after it;
//   include(file="PATTERN" ...) gives its "file" parameter. include(text=...) gives nothing.
// - Nothing else gives an entry: other "$" directives; module, input, template, global and all
//   other name(...) statements; dynamic files ("?Template"), user messages (":omusrmsg:",
//   "*", user names), forwarding ("@", "@@"), pipes ("|"), "~", stop, set and other script
//   statements; comments ("#" to the line end outside quotes, "/* */" over any lines). The
//   bodies of ruleset and other blocks are read like the rest of the text.
//
// Any bytes are read without failing, in time linear in the text: an unterminated string,
// comment, parameter list or "if" runs to the end of the text (a string that never closes gives
// no entry); unbalanced braces are ignored.
TConfigEntries ReadRsyslogConf(std::string_view text);
