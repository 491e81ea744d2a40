// The files and includes that ReadRsyslogConf finds: the main files and rule files that
// distributions ship, each rule and include form in its variants, the forms that name no file,
// and texts that are broken, hold any bytes or are huge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configentrycases.h"
#include "readers/config/rsyslogconf.h"

using namespace std::string_literals;

namespace {

using configcases::File;
using configcases::Include;
using configcases::TCase;
using hvxkit::Shown;

// Fixes the reader, so that the tables below need only text and entries. Entries are compared in
// order and with their kind, so an include reported as a file fails, and so does a repeated path
// that was merged.
void ExpectEntries(const std::vector<TCase>& cases) {
  configcases::ExpectEntries(ReadRsyslogConf, cases);
}

// Rules here are separated by runs of tabs, and most paths carry a leading "-" that must not reach
// the entry. Directives such as $WorkDirectory also hold a path but name no log, and commented
// module lines must stay silent.
const char kDebianMain[] =
    "#  /etc/rsyslog.conf\tConfiguration file for rsyslog.\n"
    "#\n"
    "#################\n"
    "#### MODULES ####\n"
    "#################\n"
    "\n"
    "module(load=\"imuxsock\") # provides support for local system logging\n"
    "module(load=\"imklog\")   # provides kernel logging support\n"
    "#module(load=\"immark\")  # provides --MARK-- message capability\n"
    "\n"
    "# provides UDP syslog reception\n"
    "#module(load=\"imudp\")\n"
    "#input(type=\"imudp\" port=\"514\")\n"
    "\n"
    "#\n"
    "# Set the default permissions for all log files.\n"
    "#\n"
    "$FileOwner root\n"
    "$FileGroup adm\n"
    "$FileCreateMode 0640\n"
    "$DirCreateMode 0755\n"
    "$Umask 0022\n"
    "\n"
    "$WorkDirectory /var/spool/rsyslog\n"
    "\n"
    "#\n"
    "# Include all config files in /etc/rsyslog.d/\n"
    "#\n"
    "$IncludeConfig /etc/rsyslog.d/*.conf\n"
    "\n"
    "###############\n"
    "#### RULES ####\n"
    "###############\n"
    "\n"
    "*.*;auth,authpriv.none\t\t-/var/log/syslog\n"
    "auth,authpriv.*\t\t\t/var/log/auth.log\n"
    "cron.*\t\t\t\t-/var/log/cron.log\n"
    "kern.*\t\t\t\t-/var/log/kern.log\n"
    "mail.*\t\t\t\t-/var/log/mail.log\n"
    "user.*\t\t\t\t-/var/log/user.log\n"
    "\n"
    "#\n"
    "# Emergencies are sent to everybody logged in.\n"
    "#\n"
    "*.emerg\t\t\t\t:omusrmsg:*\n";

// Several rules are commented out, two of them over lines that end in a backslash. Each of those
// lines starts with "#" itself, so neither /var/log/debug nor /dev/tty8 may show up among the
// files.
const char kUbuntuDefaultRules[] =
    "#  Default rules for rsyslog.\n"
    "#\n"
    "#\t\t\tFor more information see rsyslog.conf(5) and /etc/rsyslog.conf\n"
    "\n"
    "auth,authpriv.*\t\t\t/var/log/auth.log\n"
    "*.*;auth,authpriv.none\t\t-/var/log/syslog\n"
    "#cron.*\t\t\t\t/var/log/cron.log\n"
    "#daemon.*\t\t\t-/var/log/daemon.log\n"
    "kern.*\t\t\t\t-/var/log/kern.log\n"
    "#lpr.*\t\t\t\t-/var/log/lpr.log\n"
    "mail.*\t\t\t\t-/var/log/mail.log\n"
    "#user.*\t\t\t\t-/var/log/user.log\n"
    "\n"
    "#mail.info\t\t\t-/var/log/mail.info\n"
    "#mail.warn\t\t\t-/var/log/mail.warn\n"
    "mail.err\t\t\t/var/log/mail.err\n"
    "\n"
    "#*.=debug;\\\n"
    "#\tauth,authpriv.none;\\\n"
    "#\tnews.none;mail.none\t-/var/log/debug\n"
    "\n"
    "*.emerg\t\t\t\t:omusrmsg:*\n"
    "\n"
    "#daemon,mail.*;\\\n"
    "#\tnews.=crit;news.=err;news.=notice;\\\n"
    "#\t*.=debug;*.=info;\\\n"
    "#\t*.=notice;*.=warn\t/dev/tty8\n";

// The quoted value ends in a blank, "[UFW ", so a reader that split the line at blanks without
// regard to quotes would look for the action too early.
const char kUbuntuFirewallRules[] =
    "# Log kernel generated UFW log messages to file\n"
    ":msg,contains,\"[UFW \" /var/log/ufw.log\n"
    "\n"
    "# Uncomment the following to stop logging anything that matches the last rule.\n"
    "#& stop\n";

// The module statements run over several lines with "#" comments between their parameters. One of
// these comments holds a pair of parentheses, which must not close the statement; otherwise the
// rest would be read as rules. The include statement must still be found after them. The rules
// separate selector and action by blanks instead of tabs.
const char kRedHatMain[] =
    "# rsyslog configuration file\n"
    "\n"
    "#### GLOBAL DIRECTIVES ####\n"
    "\n"
    "# Where to place auxiliary files\n"
    "global(workDirectory=\"/var/lib/rsyslog\")\n"
    "\n"
    "# Use default timestamp format\n"
    "module(load=\"builtin:omfile\" Template=\"RSYSLOG_TraditionalFileFormat\")\n"
    "\n"
    "#### MODULES ####\n"
    "\n"
    "module(load=\"imuxsock\" \t  # provides support for local system logging (e.g. via "
    "logger command)\n"
    "       SysSock.Use=\"off\") # Turn off message reception via local log socket;\n"
    "\t\t\t  # local messages are retrieved through imjournal now.\n"
    "module(load=\"imjournal\"             # provides access to the systemd journal\n"
    "       UsePid=\"system\" # PID nummber is retrieved as the ID of the process\n"
    "       FileCreateMode=\"0644\" # Set the access permissions for the state file\n"
    "       StateFile=\"imjournal.state\") # File to store the position in the journal\n"
    "\n"
    "# Include all config files in /etc/rsyslog.d/\n"
    "include(file=\"/etc/rsyslog.d/*.conf\" mode=\"optional\")\n"
    "\n"
    "#### RULES ####\n"
    "\n"
    "#kern.*                                                 /dev/console\n"
    "\n"
    "*.info;mail.none;authpriv.none;cron.none                /var/log/messages\n"
    "authpriv.*                                              /var/log/secure\n"
    "mail.*                                                  -/var/log/maillog\n"
    "cron.*                                                  /var/log/cron\n"
    "*.emerg                                                 :omusrmsg:*\n"
    "uucp,news.crit                                          /var/log/spooler\n"
    "local7.*                                                /var/log/boot.log\n"
    "\n"
    "# ### sample forwarding rule ###\n"
    "#action(type=\"omfwd\"  \n"
    "# # An on-disk queue is created for this action.\n"
    "#queue.filename=\"fwdRule1\"       # unique name prefix for spool files\n"
    "#target=\"remote_host\" port=\"514\" protocol=\"tcp\"\n"
    "#)\n";

// The conditions run over continued lines, hold comments in the middle of the expression and
// quoted text such as '[acpid]:', and lead to blocks whose actions stand on lines of their own.
// Inside one block, /dev/tty10 is written as a plain path and counts as a file, while
// |/dev/xconsole is a pipe and does not.
const char kSuseMain[] =
    "$ModLoad immark.so\n"
    "$MarkMessagePeriod 3600\n"
    "$ModLoad imuxsock.so\n"
    "$RepeatedMsgReduction on\n"
    "$IncludeConfig /run/rsyslog/additional-log-sockets.conf\n"
    "$IncludeConfig /etc/rsyslog.d/*.conf\n"
    "\n"
    "if ($programname == 'NetworkManager') or \\\n"
    "   ($programname startswith 'nm-') \\\n"
    "then {\n"
    "    -/var/log/NetworkManager\n"
    "    stop\n"
    "}\n"
    "\n"
    "if ($programname == 'acpid' or $syslogtag == '[acpid]:') and \\\n"
    "   ($syslogseverity <= 5 /* notice */) \\\n"
    "then {\n"
    "\t-/var/log/acpid\n"
    "\tstop\n"
    "}\n"
    "\n"
    "*.emerg\t\t\t\t\t :omusrmsg:*\n"
    "\n"
    "if ( \\\n"
    "    /* kernel up to warning except of firewall  */ \\\n"
    "    ($syslogfacility-text == 'kern')      and      \\\n"
    "    ($msg contains 'IN=' and $msg contains 'OUT=') \\\n"
    "  ) \\\n"
    "then {\n"
    "\t/dev/tty10\n"
    "\t|/dev/xconsole\n"
    "}\n"
    "\n"
    "mail.*\t\t\t\t\t-/var/log/mail\n"
    "mail.info\t\t\t\t-/var/log/mail.info\n"
    "mail.err\t\t\t\t /var/log/mail.err\n"
    "news.crit\t\t\t\t-/var/log/news/news.crit\n"
    "*.=warning;*.=err\t\t\t-/var/log/warn\n"
    "*.crit\t\t\t\t\t /var/log/warn\n"
    "*.*;mail.none;news.none\t\t\t-/var/log/messages\n"
    "local0.*,local1.*\t\t\t-/var/log/localmessages\n";

// Entries come in the order of the text, with includes and files in one sequence. In the kSuseMain
// case /var/log/warn is expected twice because two rules write to it: the reader reports each rule
// and leaves merging to its caller. /dev/tty10 is expected too, so the reader does not filter
// paths by where they lie.
TEST(RsyslogConf, ShippedFilesGiveTheirFilesAndIncludes) {
  ExpectEntries({
      {kDebianMain,
       {Include("/etc/rsyslog.d/*.conf"), File("/var/log/syslog"), File("/var/log/auth.log"),
        File("/var/log/cron.log"), File("/var/log/kern.log"), File("/var/log/mail.log"),
        File("/var/log/user.log")}},
      {kUbuntuDefaultRules,
       {File("/var/log/auth.log"), File("/var/log/syslog"), File("/var/log/kern.log"),
        File("/var/log/mail.log"), File("/var/log/mail.err")}},
      {kUbuntuFirewallRules, {File("/var/log/ufw.log")}},
      {kRedHatMain,
       {Include("/etc/rsyslog.d/*.conf"), File("/var/log/messages"), File("/var/log/secure"),
        File("/var/log/maillog"), File("/var/log/cron"), File("/var/log/spooler"),
        File("/var/log/boot.log")}},
      {kSuseMain,
       {Include("/run/rsyslog/additional-log-sockets.conf"), Include("/etc/rsyslog.d/*.conf"),
        File("/var/log/NetworkManager"), File("/var/log/acpid"), File("/dev/tty10"),
        File("/var/log/mail"), File("/var/log/mail.info"), File("/var/log/mail.err"),
        File("/var/log/news/news.crit"), File("/var/log/warn"), File("/var/log/warn"),
        File("/var/log/messages"), File("/var/log/localmessages")}},
  });
}

// A path written directly as an action ends at the first semicolon or white space, so in
// "-/var/log/x;tpl" the dash and the template both fall away and /var/log/x remains. That also
// takes care of the carriage return of a CRLF line.
TEST(RsyslogConf, PathActionsEndAtTheirTemplateOrBlank) {
  // A line that starts with "&" adds a further action to the rule before it and gives an entry of
  // its own. The ":omfile:" form is recognised in either letter case and may also carry the dash
  // in front of its path.
  ExpectEntries({
      {"*.* /var/log/x;RSYSLOG_TraditionalFileFormat\n", {File("/var/log/x")}},
      {"*.* -/var/log/x;tpl \t\r\n", {File("/var/log/x")}},
      {"mail.*  -/var/log/maillog\r\n", {File("/var/log/maillog")}},
      {"*.* /var/log/x # the rest of the line is no part of it\n", {File("/var/log/x")}},
      {"*.*\t/var/log/x", {File("/var/log/x")}},
      // The selector's action may stand on the next line, as the daemon reads it.
      {"*.*\n  /var/log/x\n", {File("/var/log/x")}},
      {"*.=debug;\\\n\tauth,authpriv.none;\\\n\tmail.none\t\t-/var/log/debug\n",
       {File("/var/log/debug")}},
      {"*.* /var/log/a\n& /var/log/b\n&\t-/var/log/c;tpl\n",
       {File("/var/log/a"), File("/var/log/b"), File("/var/log/c")}},
      {"*.* :omfile:/var/log/a;tpl\n*.* :OMFILE:-/var/log/b\n",
       {File("/var/log/a"), File("/var/log/b")}},
      // A bare action applies to every message.
      {"/var/log/all\n", {File("/var/log/all")}},
  });
}

// A filter or condition has to be passed over exactly, since its quoted text may look like an
// action. The /var/log/no paths stand only where no action can be, in compared strings and in the
// value of a set statement, so one of them in the result shows that the reader stopped too early
// or too late.
TEST(RsyslogConf, FiltersAndConditionsLeadToTheirActions) {
  // In the second case the escaped quote does not close the string, so the blank and the path
  // after it still belong to the compared value, and only /var/log/x follows as the action.
  // "THEN{" shows that the keyword is found in upper case and without a blank before the brace.
  // Actions in else branches and in rulesets count as well, because the reader lists what could be
  // written and evaluates no condition.
  ExpectEntries({
      {":syslogtag, isequal, \"[CLOUDINIT]\" /var/log/cloud-init.log\n& stop\n",
       {File("/var/log/cloud-init.log")}},
      {":programname, !startswith, \"a\\\"b /var/log/no\" -/var/log/x\n", {File("/var/log/x")}},
      {":msg, contains, \"x\" action(type=\"omfile\" file=\"/var/log/x\")\n", {File("/var/log/x")}},
      {"if $programname == 'x' then /var/log/x\n", {File("/var/log/x")}},
      // "then" ends the expression only as a word of its own, outside strings and comments.
      {"if $msg contains 'then /var/log/no' and $.then == 1 /* then */ then -/var/log/x\n",
       {File("/var/log/x")}},
      {"if $msg contains 'x'\n  or $msg contains 'y'\nTHEN{\n  /var/log/x\n}\n",
       {File("/var/log/x")}},
      {"if $x == 1 then {\n  action(type=\"omfile\" file=\"/var/log/a\")\n  /var/log/b\n"
       "} else if $x == 2 then {\n  /var/log/c\n  stop\n} else {\n  -/var/log/d\n}\n",
       {File("/var/log/a"), File("/var/log/b"), File("/var/log/c"), File("/var/log/d")}},
      {"mail.* {\n  /var/log/mail\n  action(type=\"omfile\" file=\"/var/log/mail.copy\")\n}\n",
       {File("/var/log/mail"), File("/var/log/mail.copy")}},
      {"ruleset(name=\"remote\") {\n  action(type=\"omfile\" file=\"/var/log/remote\")\n}\n"
       "input(type=\"imtcp\" port=\"514\" ruleset=\"remote\")\n",
       {File("/var/log/remote")}},
      {"set $.x = \"/var/log/no\";\n*.* /var/log/x\n", {File("/var/log/x")}},
  });
}

// Statement names, parameter names and the module name "omfile" are compared without regard to
// letter case. Parameters may come in either order, in single or double quotes, with blanks around
// "=" and with comments or line ends between them.
TEST(RsyslogConf, ActionStatementsAndIncludesInTheirVariants) {
  // In a quoted value a backslash is dropped before a quote or another backslash, but stays before
  // other characters such as "n": the text a\"b\\c\n gives a"b\c\n, whose last two characters are
  // still a backslash and an "n". A relative path is accepted here because the parameter name
  // already marks it as a file; as a bare action it would not be recognised.
  ExpectEntries({
      {"action(type=\"omfile\" file=\"/var/log/a\")\n"
       "action(Type=\"omFile\" File='/var/log/b')\n"
       "ACTION(TYPE=\"OMFILE\" FILE=\"/var/log/c\")\n"
       "action ( file = \"/var/log/d\" type = \"omfile\" )\n",
       {File("/var/log/a"), File("/var/log/b"), File("/var/log/c"), File("/var/log/d")}},
      {"action(type=\"omfile\"  # the main log\n"
       "       file=\"/var/log/x\" /* kept in sync */\n"
       "       template=\"t\" queue.type=\"LinkedList\")\n",
       {File("/var/log/x")}},
      {"*.* action(type=\"omfile\" file=\"/var/log/a\\\"b\\\\c\\n\")\n",
       {File("/var/log/a\"b\\c\\n")}},
      {"action(type=\"omfile\" file=\"log/relative\")\n", {File("log/relative")}},
      {"$IncludeConfig /etc/rsyslog.d/*.conf\n$includeconfig\t/etc/r.d/ # a comment\r\n",
       {Include("/etc/rsyslog.d/*.conf"), Include("/etc/r.d/")}},
      {"include(file=\"/etc/rsyslog.d/*.conf\" mode=\"optional\")\n"
       "Include(Mode=\"optional\" File='conf.d/x.conf')\n",
       {Include("/etc/rsyslog.d/*.conf"), Include("conf.d/x.conf")}},
  });
}

// These forms look close to ones that do give entries. A result here would make the collector go
// after names that are templates, users, hosts, pipes or programs instead of log files.
TEST(RsyslogConf, FormsThatNameNoFileGiveNothing) {
  // For an action both parts must fit: type "omfile" and a non-empty parameter named exactly
  // "file". So "omfwd" with a file gives nothing, and neither does "files" or file="". The input
  // statement does have a File parameter, but it names a log that the daemon reads, not one it
  // writes. $IncludeConfigDir shows that the keyword is matched whole and not as a prefix, and
  // $IncludeConfig without a value gives no empty include.
  ExpectEntries({
      {"$template DynFile,\"/var/log/%HOSTNAME%.log\"\n*.* ?DynFile\n*.* -?DynFile;tpl\n", {}},
      {"action(type=\"omfile\" dynaFile=\"DynFile\")\n", {}},
      {"*.emerg :omusrmsg:*\n*.emerg *\n*.alert root,admin\n", {}},
      {"*.* @loghost\n*.* @@loghost:514\n*.* |/dev/xconsole\n*.* ~\n& ~\n& stop\n", {}},
      {"*.* :omfile:$channel\n*.* :omfile:?DynFile\n*.* :omprog:/usr/bin/x\n", {}},
      {"*.* var/log/relative\n", {}},
      {"module(load=\"builtin:omfile\" Template=\"RSYSLOG_TraditionalFileFormat\")\n"
       "input(type=\"imfile\" File=\"/var/log/app.log\" Tag=\"app\")\n"
       "global(workDirectory=\"/var/lib/rsyslog\")\n"
       "template(name=\"t\" type=\"string\" string=\"/var/log/%HOSTNAME%.log\")\n"
       "template(name=\"l\" type=\"list\") {\n  constant(value=\"/var/log/\")\n"
       "  property(name=\"hostname\")\n}\n",
       {}},
      {"action(type=\"omfwd\" target=\"h\" file=\"/var/log/x\")\naction(type=\"omfile\")\n"
       "action(type=\"omfile\" file=\"\")\naction(type=\"omfile\" files=\"/var/log/x\")\n",
       {}},
      {"include(text=\"*.* /var/log/x\")\n", {}},
      {"# *.* /var/log/x\n  #action(type=\"omfile\" file=\"/var/log/x\")\n"
       "/* *.* /var/log/x\n*.* /var/log/y */\n*.* /* /var/log/z */\n",
       {}},
      {"$ActionFileDefaultTemplate RSYSLOG_TraditionalFileFormat\n$WorkDirectory /var/spool/x\n"
       "$IncludeConfigDir /etc/x\n$IncludeConfig\n",
       {}},
      {"if $msg contains '/var/log/x' then stop\n", {}},
  });
}

// Broken input must still end with a definite result. The table separates damage that swallows the
// rest of the text from damage that is confined to one line.
TEST(RsyslogConf, BrokenTextsAndAnyBytesAreRead) {
  // The s suffix is needed on the texts with a NUL byte: it keeps the full length of the literal,
  // whereas a std::string made from a plain literal would stop at the NUL and the case would test
  // a shorter text. An unclosed quote, parenthesis or comment hides the valid rule after it, so
  // /var/log/y or /var/log/z is not expected there. A filter that merely lacks its third part ends
  // with its line, and the next rule is read.
  ExpectEntries({
      // A NUL byte is part of the path; a line that begins with one is no rule.
      {"*.* /var/log/a\0b\n"s, {File("/var/log/a\0b"s)}},
      {"\0*.* /var/log/x\n*.* /var/log/y"s, {File("/var/log/y")}},
      // What never closes runs to the end of the text.
      {"action(type=\"omfile\" file=\"/var/log/x)\n*.* /var/log/y\n", {}},
      {"include(file=\"/etc/x\n", {}},
      {"module(load=\"imuxsock\"\n*.* /var/log/y\n", {}},
      {"if $x == 1\n*.* /var/log/y\n", {}},
      {":msg, contains, \"x /var/log/y\n*.* /var/log/z\n", {}},
      {"/* *.* /var/log/y\n", {}},
      // Stray closers and openers cost only their own line.
      {"}\n)\n\"\n*.* /var/log/y\n{{\n", {File("/var/log/y")}},
      {":msg, contains\n*.* /var/log/y\n", {File("/var/log/y")}},
  });
}

// Cutting the joined text after each byte ends it once inside every string, comment, parameter
// list and block that the three files hold. Only the absence of empty paths is checked, since a
// path cut short is still a valid entry. The reader runs once per byte of the text, so the cost
// grows with the square of its length; keep the joined text small.
TEST(RsyslogConf, EveryPrefixOfAShippedTextIsRead) {
  configcases::ExpectEveryPrefixRead(ReadRsyslogConf,
                                     std::string(kRedHatMain) + kSuseMain + kDebianMain);
}

// The 23 pieces are openers, closers, keywords and beginnings of rules, each of which starts
// something that its repetition never finishes properly. The prefixes place them at the start of a
// statement, inside a parameter list and inside an expression, which makes 69 texts of at least
// 256 KiB. A reader that recursed once per opener could run out of stack here.
TEST(RsyslogConf, HugeTextsAreReadToTheirEnd) {
  // How the time grows with the text is measured in bench/daemonconf_bench.
  configcases::ExpectRepeatedPiecesRead(
      ReadRsyslogConf,
      {"(",     "\"",  "'",    "/*",   "*/", "if ", "$IncludeConfig ", ":a, b, ", "a(", "-",
       "\\",    "{",   "}",    "x=\"", "[",  "#",   ":omfile:",        "*.* ",    "&",  "\n",
       "root@", ":x:", "stop "},
      {"", "action(", "if "});
  // Valid rules in bulk, 15 bytes each and 750000 bytes together. The exact count shows that the
  // reader has no limit below this size and keeps equal paths apart.
  std::string rules;
  for (int i = 0; i < 50000; ++i) rules += "*.* /var/log/x\n";
  EXPECT_EQ(ReadRsyslogConf(rules).size(), 50000U);
}

}  // namespace
