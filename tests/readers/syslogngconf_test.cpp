// The files and includes that ReadSyslogNgConf finds: the main file that Debian ships, the
// destination and include forms in their variants, the forms that name no file, and texts
// that are broken, hold any bytes or are huge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configentrycases.h"
#include "readers/config/syslogngconf.h"

using namespace std::string_literals;

namespace {

using configcases::File;
using configcases::Include;
using configcases::TCase;
using hvxkit::Shown;

// Fixes the reader under test, so a test hands over only pairs of text and expected entries. Files
// and includes share one list per text, written in the order in which they stand in that text; an
// empty list means that the reader must find nothing.
void ExpectEntries(const std::vector<TCase>& cases) {
  configcases::ExpectEntries(ReadSyslogNgConf, cases);
}

// Two tests read this text: one expects its exact entries, the other cuts it at every length.
// Adding or removing a destination file or an include here means changing the list in
// ShippedFileGivesItsFilesAndIncludes too. The comments matter as much as the statements: the
// apostrophe in "The root's console." has no partner further down, so a reader that took it for an
// opening quote would lose everything after it, including ppp.log and the last include.
const char kDebianMain[] =
    "@version: 3.38\n"
    "@include \"scl.conf\"\n"
    "\n"
    "# Syslog-ng configuration file, compatible with default Debian syslogd\n"
    "# installation.\n"
    "\n"
    "# First, set some global options.\n"
    "options { chain_hostnames(off); flush_lines(0); use_dns(no); use_fqdn(no);\n"
    "\t  dns_cache(no); owner(\"root\"); group(\"adm\"); perm(0640);\n"
    "\t  stats_freq(0); bad_hostname(\"^gconfd$\");\n"
    "};\n"
    "\n"
    "########################\n"
    "# Sources\n"
    "########################\n"
    "source s_src {\n"
    "       system();\n"
    "       internal();\n"
    "};\n"
    "\n"
    "#source s_net { tcp(ip(127.0.0.1) port(1000)); };\n"
    "\n"
    "########################\n"
    "# Destinations\n"
    "########################\n"
    "# First some standard logfile\n"
    "#\n"
    "destination d_auth { file(\"/var/log/auth.log\"); };\n"
    "destination d_cron { file(\"/var/log/cron.log\"); };\n"
    "destination d_syslog { file(\"/var/log/syslog\"); };\n"
    "\n"
    "# Some 'catch-all' logfiles.\n"
    "#\n"
    "destination d_messages { file(\"/var/log/messages\"); };\n"
    "\n"
    "# The root's console.\n"
    "#\n"
    "destination d_console { usertty(\"root\"); };\n"
    "\n"
    "# Virtual console.\n"
    "#\n"
    "destination d_console_all { file(`tty10`); };\n"
    "\n"
    "# The named pipe /dev/xconsole is for the console utility.  To use it,\n"
    "# you must invoke it with the -file option:\n"
    "#\n"
    "#    $ xconsole -file /dev/xconsole [...]\n"
    "#\n"
    "destination d_xconsole { pipe(\"/dev/xconsole\"); };\n"
    "\n"
    "#destination d_net { tcp(\"127.0.0.1\" port(1000) log_fifo_size(1000)); };\n"
    "\n"
    "# Debian only\n"
    "destination d_ppp { file(\"/var/log/ppp.log\"); };\n"
    "\n"
    "########################\n"
    "# Filters\n"
    "########################\n"
    "filter f_dbg { level(debug); };\n"
    "filter f_xconsole { facility(daemon,mail) or level(debug,info,notice,warn) or\n"
    "                    (facility(news) and level(crit,err,notice)); };\n"
    "\n"
    "########################\n"
    "# Log paths\n"
    "########################\n"
    "log { source(s_src); filter(f_auth); destination(d_auth); };\n"
    "log { source(s_src); filter(f_syslog3); destination(d_syslog); };\n"
    "\n"
    "###\n"
    "# Include all config files in /etc/syslog-ng/conf.d/\n"
    "###\n"
    "@include \"/etc/syslog-ng/conf.d/*.conf\"\n";

// Of the eight active destinations, five give a file. The other three give nothing: usertty() and
// pipe() are not file(), and `tty10` stands in backquotes instead of quotes. The commented-out
// d_net and the destination(d_auth) references in the log statements add nothing either. The
// include pattern comes back as written, with its "*" unexpanded.
TEST(SyslogNgConf, ShippedFileGivesItsFilesAndIncludes) {
  ExpectEntries({
      {kDebianMain,
       {Include("scl.conf"), File("/var/log/auth.log"), File("/var/log/cron.log"),
        File("/var/log/syslog"), File("/var/log/messages"), File("/var/log/ppp.log"),
        Include("/etc/syslog-ng/conf.d/*.conf")}},
  });
}

TEST(SyslogNgConf, DestinationFilesInTheirVariants) {
  ExpectEntries({
      {"destination d_x { file(\"/var/log/x\" template(t_x) owner(\"root\") perm(0640)); };",
       {File("/var/log/x")}},
      {"destination d { file(\"/var/log/a\"); file('/var/log/b'); };\n",
       {File("/var/log/a"), File("/var/log/b")}},
      {"destination d_multi {\n"
       "  # file(\"/var/log/no\");\n"
       "  file( # the main log\n"
       "    \"/var/log/yes\"\n"
       "    flags(no-multi-line)\n"
       "  );\n"
       "};\n",
       {File("/var/log/yes")}},
      {"destination d { file(\"/var/log/a\\\"b\\\\c\\n # no comment\"); };",
       {File("/var/log/a\"b\\c\\n # no comment")}},
      {"destination d { file('/var/log/a\\b'); };", {File("/var/log/a\\b")}},
      {"destination d { file(\"relative.log\"); };", {File("relative.log")}},
      {"destination\n  d_split\n{\n  file\n  (\"/var/log/split\");\n};", {File("/var/log/split")}},
      // A destination written inline in a log statement.
      {"log { source(s_src); destination { file(\"/var/log/inline\"); }; flags(final); };",
       {File("/var/log/inline")}},
      {"@include \"scl.conf\"\n@include '/etc/syslog-ng/conf.d/*.conf'\n@include conf.d\n",
       {Include("scl.conf"), Include("/etc/syslog-ng/conf.d/*.conf"), Include("conf.d")}},
  });
}

// A file() counts only directly inside a destination's braces, with a literal, non-empty name. So
// "$" macros and backquotes rule a name out, as does a place in a source, in options, at the top
// level, inside syslog() or in a block definition. Words that merely end in "file", like key-file,
// do not match, and destination(file) is a reference, not a body. Quoted text that looks like a
// destination stays text.
TEST(SyslogNgConf, FormsThatNameNoFileGiveNothing) {
  ExpectEntries({
      {"destination d { file(\"/var/log/$HOST/messages\"); file(\"/var/log/${PROGRAM}.log\"); };",
       {}},
      {"destination d { file(`tty10`); file(\"`dir`/x\"); file(\"\"); file(); };", {}},
      {"source s_kernel { file(\"/proc/kmsg\" program_override(\"kernel\")); };\n"
       "source s_app { file('/var/log/app.log'); };\n",
       {}},
      {"file(\"/var/log/top\");\noptions { file(\"/var/log/opt\"); };\n", {}},
      {"log { source(s_src); destination(d_file); destination(file); };\n", {}},
      {"destination d { pipe(\"/dev/xconsole\"); usertty(\"root\"); program(\"/usr/bin/x\"); };\n"
       "destination n { network(\"h\" tls(key-file(\"/k\") ca-file(\"/c\"))); };\n"
       "destination s { syslog(\"h\" file(\"/var/log/nested\")); };\n",
       {}},
      {"block destination d_b(path(\"/var/log/b\")) { file(\"/var/log/b\"); };\n", {}},
      {"# destination d { file(\"/var/log/x\"); };\n  #@include \"x.conf\"\n", {}},
      {"@version: 4.3\n@define logpath \"/var/log/x\"\n@module confgen\n@include\n", {}},
      {"filter f { match(\"destination d { file(\\\"/x\\\") }\" value(\"MESSAGE\")); };\n", {}},
  });
}

// The s suffix keeps the NUL bytes: a plain literal would end at the first one, leaving the second
// case an empty text. In the last case ";" ends the unclosed file( and "}" then closes the
// destination, so /var/log/b is seen in a source and not reported.
TEST(SyslogNgConf, BrokenTextsAndAnyBytesAreRead) {
  ExpectEntries({
      {"destination d { file(\"/var/log/a\0b\"); };"s, {File("/var/log/a\0b"s)}},
      {"\0destination d { file(\"/var/log/a\"); };"s, {File("/var/log/a")}},
      // A string that never closes gives nothing.
      {"destination d { file(\"/var/log/x", {}},
      {"destination d { file('/var/log/x", {}},
      {"@include \"scl.conf", {}},
      // Stray closers are passed over; a parenthesis left open ends at ";" or "}".
      {"}}) ) destination d { file(\"/var/log/a\"); };", {File("/var/log/a")}},
      {"options { owner(\"root\"; };\ndestination d { file(\"/var/log/a\"); };",
       {File("/var/log/a")}},
      {"destination d { file(\"/var/log/a\" template(t); }; source s { file(\"/var/log/b\"); };",
       {File("/var/log/a")}},
  });
}

// The cuts fall inside words, strings, comments and open braces, so the text ends in each of these
// states at some length.
TEST(SyslogNgConf, EveryPrefixOfAShippedTextIsRead) {
  configcases::ExpectEveryPrefixRead(ReadSyslogNgConf, kDebianMain);
}

// The pieces open, close or escape something, or start a statement, and most are never completed.
// They are tried at the top level and inside an open destination, because "file(" has a meaning
// only in the latter.
TEST(SyslogNgConf, HugeTextsAreReadToTheirEnd) {
  // How the time grows with the text is measured in bench/daemonconf_bench.
  configcases::ExpectRepeatedPiecesRead(ReadSyslogNgConf,
                                        {"(", "{", "}", "\"", "'", "#", "@include ", "file ",
                                         "file(", "\\\"", "destination ", "@", "\n", "block "},
                                        {"", "destination d { "});
  // All 50000 statements share one name and one path, so the count also shows that duplicates are
  // kept rather than merged.
  std::string destinations;
  for (int i = 0; i < 50000; ++i) destinations += "destination d { file(\"/var/log/x\"); };\n";
  EXPECT_EQ(ReadSyslogNgConf(destinations).size(), 50000U);
}

}  // namespace
