// The syslog configuration rule and the collector's text helpers: configuration text over a
// file tree -> log file list, the tokenizers, ExtractString, CommentedCode and ValidFile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostkit.h"
#include "suitehelpers.h"
#include "teventlog.h"

namespace {

using hvxkit::kMessageLogClass;
using hvxkit::THostKit;
using hvxkit::TTempTree;
using NQORHVX20::ILogger;
using Strings = std::vector<std::string>;

// A configuration text read over a tree that holds exactly `files`.
struct TConfigCase {
  const char* name;
  // Written below a temporary root although the paths look absolute; the kit's root maps one to
  // the other.
  Strings files;
  std::string config;
  // Order matters: the lists are compared element by element.
  Strings expected;
};

// Runs one case on a tree of its own, with a new collector each time, so neither files nor
// collector state carry over from one case to the next. The collector gets no info provider, as
// these cases look at the list alone.
Strings LogFiles(THostKit& kit, const TConfigCase& c) {
  TTempTree tree;
  for (const std::string& file : c.files) tree.Write(file, "line\n");
  kit.SetRoot(tree.Path());
  TEventLog collector(kit.Class(kMessageLogClass));
  Strings result = collector.GetLogEntryInfo(c.config);
  // The kit outlives this call, but the tree is removed on return, so the root must not stay
  // pointed at it.
  kit.SetRoot("/");
  return result;
}

// Serves both as the files to create and as the order in which the collector adds existing
// defaults after the configured logs. With /var/log/messages configured, the result is messages,
// boot.log, cron, secure: the named one moves to the front and is not repeated.
const Strings kAllDefaults = {"/var/log/boot.log", "/var/log/cron", "/var/log/secure",
                              "/var/log/messages"};

// A rule is a selector, then blanks or tabs, then an action. Configured files come first in order
// of mention, then those defaults that exist and were not named. For example, y, x, y on three
// rules gives y, x.
TEST(SyslogConfTest, NamedFilesAreFound) {
  // A backslash at the end of a rule, even with blanks after it, joins the next line: "*.info;\"
  // and "mail.none /var/log/x" become one rule that names /var/log/x. A comment continues nothing,
  // so the rule below it still counts, and a blank line ends a continuation, so the rule after
  // that line is read on its own.
  const TConfigCase cases[] = {
      {"blanks between selector and action",
       {"/var/log/messages"},
       "*.info;mail.none;authpriv.none;cron.none                /var/log/messages\n",
       {"/var/log/messages"}},
      {"tabs only",
       {"/var/log/secure"},
       "authpriv.*\t\t\t\t\t\t/var/log/secure\n",
       {"/var/log/secure"}},
      {"leading blanks", {"/var/log/x"}, "  *.info  /var/log/x\n", {"/var/log/x"}},
      {"blank and tabs after the selector",
       {"/var/log/x"},
       "mail.* \t\t/var/log/x\n",
       {"/var/log/x"}},
      {"lines in order, the same file twice listed once where first named",
       {"/var/log/x", "/var/log/y"},
       "*.* /var/log/y\n# comment\n\n\nmail.* /var/log/x\nnews.* /var/log/y\n",
       {"/var/log/y", "/var/log/x"}},
      {"defaults follow in their order, a named one is not repeated",
       kAllDefaults,
       "*.* /var/log/messages\n",
       {"/var/log/messages", "/var/log/boot.log", "/var/log/cron", "/var/log/secure"}},
      {"configuration order wins over the defaults' order",
       {"/var/log/messages", "/var/log/secure"},
       "auth.* /var/log/secure\n*.info /var/log/messages\n",
       {"/var/log/secure", "/var/log/messages"}},
      {"only defaults when no rule names a file",
       {"/var/log/cron", "/var/log/messages"},
       "# nothing\n",
       {"/var/log/cron", "/var/log/messages"}},
      {"a dash marks no-sync: the file after it",
       {"/var/log/syslog"},
       "*.*;auth,authpriv.none\t-/var/log/syslog\n",
       {"/var/log/syslog"}},
      {"a dash before a default counts as naming it",
       {"/var/log/messages"},
       "*.* -/var/log/messages\n",
       {"/var/log/messages"}},
      {"device names are only refused below /dev/",
       {"/var/log/devices.log"},
       "*.* /var/log/devices.log\n",
       {"/var/log/devices.log"}},
      {"a backslash inside a path is plain text",
       {"/var/log/a\\b"},
       "*.* /var/log/a\\b\n",
       {"/var/log/a\\b"}},
      {"continued rule: selector and action joined",
       {"/var/log/x"},
       "*.info;\\\n    mail.none /var/log/x\n",
       {"/var/log/x"}},
      {"continued rule: action on the next line",
       {"/var/log/x"},
       "*.info \\\n\t /var/log/x\n",
       {"/var/log/x"}},
      {"continued rule: blanks after the backslash",
       {"/var/log/x"},
       "*.info \\ \t\n/var/log/x\n",
       {"/var/log/x"}},
      {"continued rule over several lines",
       {"/var/log/x"},
       "*.info;\\\n mail.none;\\\n\tnews.none \\\n  /var/log/x\n",
       {"/var/log/x"}},
      {"rules after a continued rule are read",
       {"/var/log/x", "/var/log/y"},
       "*.info \\\n /var/log/x\n*.* /var/log/y\n",
       {"/var/log/x", "/var/log/y"}},
      {"continuation on the last line stands alone",
       {"/var/log/x"},
       "*.* /var/log/x\\\n",
       {"/var/log/x"}},
      {"a comment ending in a backslash continues nothing",
       {"/var/log/x"},
       "# old rule \\\n*.* /var/log/x\n",
       {"/var/log/x"}},
      {"last line without a line feed",
       {"/var/log/x", "/var/log/y"},
       "*.* /var/log/x\n*.* /var/log/y",
       {"/var/log/x", "/var/log/y"}},
      {"single line without a line feed", {"/var/log/x"}, "*.* /var/log/x", {"/var/log/x"}},
      {"trailing blanks", {"/var/log/x"}, "*.info /var/log/x  \n", {"/var/log/x"}},
      {"trailing tab", {"/var/log/x"}, "*.info /var/log/x\t\n", {"/var/log/x"}},
      {"CRLF line ends", {"/var/log/x"}, "*.* /var/log/x\r\n", {"/var/log/x"}},
      {"tab separator, then a blank and a carriage return",
       {"/var/log/secure"},
       "authpriv.*\t\t/var/log/secure \r\n",
       {"/var/log/secure"}},
      {"an empty line ends a continued rule",
       {"/var/log/x", "/var/log/y"},
       "*.info /var/log/x \\\n\n*.* /var/log/y\n",
       {"/var/log/x", "/var/log/y"}},
      {"a line of blanks and tabs ends a continued rule",
       {"/var/log/x", "/var/log/y"},
       "*.info /var/log/x\\\n \t\n*.* /var/log/y\n",
       {"/var/log/x", "/var/log/y"}},
  };
  THostKit kit;
  for (const TConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LogFiles(kit, c), c.expected);
  }
}

// The list holds each file once, in its lexically normal spelling; the defaults are compared
// against that spelling.
TEST(SyslogConfTest, EachLogIsListedOnceInItsNormalSpelling) {
  // Doubled slashes, "." parts and a trailing slash are removed: "-/var/./log/x/" loses its dash
  // and becomes /var/log/x. A ".." part is kept, because behind a symbolic link its removal could
  // name another file. Hence /var/log/../log/messages differs as text from the default, and both
  // are listed.
  const TConfigCase cases[] = {
      {"a doubled slash names the default",
       kAllDefaults,
       "*.* /var/log//messages\n",
       {"/var/log/messages", "/var/log/boot.log", "/var/log/cron", "/var/log/secure"}},
      {"the same file on two lines",
       {"/var/log/messages"},
       "kern.* /var/log/messages\n*.info /var/log/messages\n",
       {"/var/log/messages"}},
      {"the same file on two lines, the second ending in a carriage return",
       {"/var/log/messages"},
       "kern.* /var/log/messages\n*.info /var/log/messages\r\n",
       {"/var/log/messages"}},
      {"one file spelled four ways",
       {"/var/log/x"},
       "a.* /var/log/x\nb.* //var/log/x\nc.* -/var/./log/x/\nd.* /var/log/./x/.\n",
       {"/var/log/x"}},
      {"listed as normalised, in the order first named",
       {"/var/log/x", "/var/log/y"},
       "a.* /var//log/y/\nb.* /var/log/x\nc.* /var/log/y\n",
       {"/var/log/y", "/var/log/x"}},
      {"\"..\" stays, so the default is listed beside it",
       {"/var/log/messages"},
       "*.* /var//log/../log/./messages/\n",
       {"/var/log/../log/messages", "/var/log/messages"}},
  };
  THostKit kit;
  for (const TConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LogFiles(kit, c), c.expected);
  }
}

TEST(SyslogConfTest, RulesThatNameNoUsableFileYieldNothing) {
  // Most trees hold the file that a looser reading would find, so an empty result shows that the
  // rule was refused and not that the file was absent. The action is taken whole: "/var/log/x #
  // main log" and the joined "/var/log/x y" are each one name, which does not exist.
  // "--/var/log/x" becomes "-/var/log/x", which is not absolute. /dev//console is refused like
  // /dev/console. No tree here contains a default log, which would otherwise be listed.
  const TConfigCase cases[] = {
      {"comment lines", {"/var/log/x"}, "#*.* /var/log/x\n\t # *.* /var/log/x\n", {}},
      {"device", {"/dev/console"}, "kern.* /dev/console\n", {}},
      {"wildcard action", {"/var/log/x"}, "*.emerg *\n", {}},
      {"remote host", {"/var/log/x"}, "*.* @loghost\n", {}},
      {"user list", {"/var/log/x"}, "*.alert root,admin\n", {}},
      {"pipe", {"/var/log/x"}, "daemon.* |/var/log/x\n", {}},
      {"missing file", {"/var/log/x"}, "*.* /var/log/missing\n", {}},
      {"relative name", {"messages"}, "*.* messages\n", {}},
      {"relative path, though it resolves to an existing file",
       {"var/log/x"},
       "*.* var/log/x\n*.* -var/log/x\n*.* ./var/log/x\n",
       {}},
      {"a device spelled with a doubled slash", {"/dev/console"}, "kern.* /dev//console\n", {}},
      {"trailing comment", {"/var/log/x"}, "*.info /var/log/x # main log\n", {}},
      {"selector only", {"/var/log/x"}, "*.*  \n", {}},
      {"lone word", {"/var/log/x"}, "garbage\n", {}},
      {"only one dash is removed", {"/var/log/x"}, "*.* --/var/log/x\n", {}},
      {"a continued rule whose joined action is not a file",
       {"/var/log/x"},
       "*.* /var/log/\\\nx y\n",
       {}},
      {"empty text", {"/var/log/x"}, "", {}},
      {"line feeds only", {"/var/log/x"}, "\n\n", {}},
  };
  THostKit kit;
  for (const TConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LogFiles(kit, c), c.expected);
  }
}

TEST(SyslogConfTest, WritesEntryAndExitAtDebug) {
  THostKit kit;
  TEventLog collector(kit.Class(kMessageLogClass), kit.Provider());
  // The returned list is ignored; the file need not exist, as both lines are written whatever is
  // found.
  collector.GetLogEntryInfo("*.* /nowhere/x\n");
  const Strings expected = {"Entering TEventLog::GetLogEntryInfo routine",
                            "Exiting TEventLog::GetLogEntryInfo routine"};
  EXPECT_EQ(kit.Messages(ILogger::eDebug), expected);
  EXPECT_EQ(kit.Messages(), expected);
}

TEST(SyslogConfTest, HostFailureOnAFileTestLeavesAtOnce) {
  TTempTree tree;
  tree.Write("/var/log/x", "line\n");
  THostKit kit;
  kit.SetRoot(tree.Path());
  // The failure is tied to the second of three files, so the first is tested normally before it
  // strikes.
  kit.FailCall("TOSSpecific::FileExists", "/var/log/y", "disk gone");
  TEventLog collector(kit.Class(kMessageLogClass), kit.Provider());
  EXPECT_THROW(collector.GetLogEntryInfo("*.* /var/log/x\n*.* /var/log/y\n*.* /var/log/z\n"),
               NQORHVX20::THVXException);
  // The exception skips the exit line, and the list collected so far, with /var/log/x in it, is
  // lost to the caller.
  EXPECT_FALSE(kit.HasMessage("Exiting TEventLog::GetLogEntryInfo routine"));
  // One call for x and one for y. Neither z nor the defaults are asked about after the failure.
  EXPECT_EQ(kit.CountCalls("TOSSpecific::FileExists"), 2u);
}

struct TTokCase {
  std::string text;
  // A set of single characters, not one separator string: " \t" splits at a blank as well as at a
  // tab.
  const char* delimiters;
  Strings expected;
};

using Tokenizer = Strings (TEventLog::*)(std::string&, const char*);

// Runs the tokenizer over each case: it gives the expected tokens and leaves its text as it was.
void ExpectTokens(Tokenizer tokenize, const std::vector<TTokCase>& cases) {
  THostKit kit;
  TEventLog collector(kit.Class(kMessageLogClass));
  for (const TTokCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The tokenizers take a non-const reference, so each gets a copy, which is compared with the
    // original afterwards to prove that it was left alone.
    std::string text = c.text;
    EXPECT_EQ((collector.*tokenize)(text, c.delimiters), c.expected);
    EXPECT_EQ(text, c.text);
  }
}

TEST(SyslogTextTest, MultiStringTokDropsEmptyTokensAndTheLastPiece) {
  // A token counts once a delimiter follows it, so "a\nb" yields just "a" and "abc" yields
  // nothing. A caller that wants the last piece must end the text with a delimiter. Carriage
  // returns are ordinary characters here and stay in the token.
  const std::vector<TTokCase> cases = {
      {"a\n\nb\n", "\n", {"a", "b"}},
      {"a\nb", "\n", {"a"}},
      {"abc", "\n", {}},
      {"", "\n", {}},
      {"\n\na\n", "\n", {"a"}},
      {"a\r\nb\n", "\n", {"a\r", "b"}},
      {"a b\tc d", " \t", {"a", "b", "c"}},
  };
  ExpectTokens(&TEventLog::MultiStringTok, cases);
}

TEST(SyslogTextTest, MultiStringFirstTokSplitsOffTheFirstWord) {
  // Leading delimiters are skipped, the first word is taken, and exactly one delimiter after it is
  // dropped; the rest stays as it is. So "a  b" gives "a" and " b" with its blank. An empty rest
  // is left out, and a text without a delimiter after the first word gives no tokens at all.
  const std::vector<TTokCase> cases = {
      {"a b c", " ", {"a", "b c"}},
      {"a  b", " ", {"a", " b"}},
      {"  a b", " ", {"a", "b"}},
      {"a ", " ", {"a"}},
      {"a", " ", {}},
      {"", " ", {}},
      {"   ", " ", {}},
      {"a\tb c", "\t", {"a", "b c"}},
      {"a\tb", " ", {}},
  };
  ExpectTokens(&TEventLog::MultiStringFirstTok, cases);
}

TEST(SyslogTextTest, ExtractStringDropsOnlyLeadingBlanksAndTabs) {
  const struct {
    // A plain pointer rather than a string, so that the table can include null, which must give an
    // empty result. In "\n x" the line feed stops the trimming, so the blank behind it stays.
    const char* text;
    std::string expected;
  } cases[] = {
      {" \tx y ", "x y "}, {"x\t", "x\t"}, {" \t ", ""}, {"", ""}, {nullptr, ""}, {"\n x", "\n x"},
  };
  THostKit kit;
  TEventLog collector(kit.Class(kMessageLogClass));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(collector.ExtractString(c.text), c.expected);
  }
}

TEST(SyslogTextTest, CommentedCodeLooksAtTheFirstNonBlankCharacter) {
  // Just blanks and tabs are skipped, so in "\r#" the carriage return is the first character and
  // the line is no comment. Empty and all-blank lines are not comments either; callers have to
  // deal with them separately.
  const struct {
    const char* line;
    bool comment;
  } cases[] = {
      {"\t # x", true}, {"#", true}, {"x # y", false}, {"", false}, {"   ", false}, {"\r#", false},
  };
  THostKit kit;
  TEventLog collector(kit.Class(kMessageLogClass));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(collector.CommentedCode(c.line), c.comment);
  }
}

TEST(SyslogTextTest, ValidFileRefusesByTextBeforeAskingTheHost) {
  const struct {
    std::string path;
    bool valid;
    // Tells apart the two ways to be refused: by the text of the path, with no host call, or by
    // the host's answer, as for a directory or a missing file.
    bool asksHost;
  } cases[] = {
      {"/var/log/x", true, true},
      {"/var/log/devices.log", true, true},
      {"/var/log/a*b", false, false},
      {"/var/log/a@b", false, false},
      {"/dev/console", false, false},
      {"messages", false, false},
      {"", false, false},
      {"/var/log/dir", false, true},
      {"/var/log/missing", false, true},
      {"-/var/log/x", false, false},
      {"var/log/x", false, false},
  };
  TTempTree tree;
  // The names with "*" and "@", the device and the relative name really exist in the tree, so
  // their refusal can come from the text alone. "-/var/log/x" is refused too: ValidFile does not
  // strip the dash, so that must happen before the call.
  for (const char* file : {"/var/log/x", "/var/log/devices.log", "/var/log/a*b", "/var/log/a@b",
                           "/dev/console", "messages"}) {
    tree.Write(file, "line\n");
  }
  tree.MakeDir("/var/log/dir");
  THostKit kit;
  kit.SetRoot(tree.Path());
  TEventLog collector(kit.Class(kMessageLogClass));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Clearing for each path makes the count below belong to that path alone, either 0 or 1.
    kit.ClearCalls();
    EXPECT_EQ(collector.ValidFile(c.path), c.valid);
    EXPECT_EQ(kit.CountCalls("TOSSpecific::FileExists"), c.asksHost ? 1u : 0u);
  }
}

}  // namespace
