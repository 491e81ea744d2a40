// The actions that ReadSyslogConfActions takes from classic syslog.conf texts: comments,
// continued rules (and the empty lines that end them), the split after the selector, the
// no-sync mark, line ends, space that ends a rule and NUL bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers/config/syslogconf.h"
#include "suitehelpers.h"

namespace {

using Strings = std::vector<std::string>;

struct TActionCase {
  std::string text;
  Strings actions;
};

using hvxkit::Shown;

void ExpectActions(const std::vector<TActionCase>& cases) {
  for (const TActionCase& c : cases) {
    SCOPED_TRACE(Shown(c.text));
    EXPECT_EQ(ReadSyslogConfActions(c.text), c.actions);
  }
}

TEST(SyslogConfActions, CommentLinesAreNoRules) {
  ExpectActions({
      {"# *.* /var/log/x\n*.* /var/log/y\n", {"/var/log/y"}},
      {" \t# *.* /var/log/x\n", {}},
      {"##\n", {}},
      // A comment ending in a backslash continues nothing.
      {"# *.* /var/log/x \\\n*.* /var/log/y\n", {"/var/log/y"}},
      // A "#" after the first character is no comment mark.
      {"mail.*#x /var/log/m\n", {"/var/log/m"}},
  });
}

TEST(SyslogConfActions, ContinuedRulesJoinTheirLines) {
  ExpectActions({
      // The continuation's leading blanks and tabs go; the pieces join as they stand.
      {"*.* \\\n \t /var/log/x\n", {"/var/log/x"}},
      {"mail.*;\\\n auth.* \\\n /var/log/x\n", {"/var/log/x"}},
      {"*.*\\\n/var/log/x\n", {}},
      // Blanks and tabs after the backslash still continue the rule.
      {"*.* \\ \t\n/var/log/x\n", {"/var/log/x"}},
      // A backslash elsewhere is part of the text.
      {"*.* /var/log/a\\b\n", {"/var/log/a\\b"}},
      // Before an empty line, a backslash ends the rule as it stands.
      {"*.* /var/log/x \\\n\n*.* /var/log/y\n", {"/var/log/x", "/var/log/y"}},
      {"*.* /var/log/x \\\n\n", {"/var/log/x"}},
      // On the last line, with or without its line feed.
      {"*.* /var/log/x \\", {"/var/log/x"}},
      {"*.* /var/log/x \\\n", {"/var/log/x"}},
      {"*.* \\", {}},
  });
}

TEST(SyslogConfActions, SelectorEndsAtABlankOrElseATab) {
  ExpectActions({
      {"auth.*\t/var/log/x\n", {"/var/log/x"}},
      {"auth.*\t\t/var/log/x\n", {"/var/log/x"}},
      {"auth.* \t /var/log/x\n", {"/var/log/x"}},
      {"\t*.*\t/var/log/x\n", {"/var/log/x"}},
      // Leading tabs stay with the selector when a blank ends it.
      {" \t*.* /var/log/x\n", {"/var/log/x"}},
      // A blank anywhere splits before a tab does.
      {"auth.*\t/var/log/my file\n", {"file"}},
      {"auth.*\tmail.* /var/log/x\n", {"/var/log/x"}},
      // A selector alone has no action.
      {"*.*\n", {}},
      {"*.*\t\n", {}},
      {std::string("*.*\0/var/log/x\n", 15), {}},
  });
}

TEST(SyslogConfActions, OneLeadingDashIsTheNoSyncMark) {
  ExpectActions({
      {"mail.* -/var/log/mail\n", {"/var/log/mail"}},
      {"mail.*\t-/var/log/mail\n", {"/var/log/mail"}},
      {"mail.* --/var/log/mail\n", {"-/var/log/mail"}},
      {"mail.* - /var/log/mail\n", {" /var/log/mail"}},
      {"mail.* -\n", {""}},
      {"mail.* /var/log/-x\n", {"/var/log/-x"}},
  });
}

TEST(SyslogConfActions, LastLineCountsWithoutALineFeed) {
  ExpectActions({
      {"*.* /var/log/x", {"/var/log/x"}},
      {"*.* /var/log/x\n*.* /var/log/y", {"/var/log/x", "/var/log/y"}},
      {"", {}},
      {"\n", {}},
  });
}

TEST(SyslogConfActions, NulBytesStayInTheAction) {
  ExpectActions({
      {std::string("*.* /var/log/\0x\n", 16), {std::string("/var/log/\0x", 11)}},
      {std::string("*.* /var/log/x\0\n", 16), {std::string("/var/log/x\0", 11)}},
      {std::string("\0\n*.* /var/log/y\n", 17), {"/var/log/y"}},
  });
}

TEST(SyslogConfActions, CarriageReturnsEndRulesButContinueNone) {
  ExpectActions({
      {"*.* /var/log/x\r\n*.* /var/log/y\r\n", {"/var/log/x", "/var/log/y"}},
      {"# c\r\n\r\n*.* /var/log/x\r\n", {"/var/log/x"}},
      // The carriage return after the backslash keeps the line from continuing: the
      // backslash is the first rule's action, and the next line a rule without one.
      {"*.* \\\r\n/var/log/x\r\n", {"\\"}},
      // A line of a carriage return alone is no empty line: it joins the continued rule.
      {"*.* /var/log/x \\\n\r\n*.* /var/log/y\n", {"/var/log/x", "/var/log/y"}},
  });
}

TEST(SyslogConfActions, SpaceThatEndsARuleIsNoPartOfTheAction) {
  ExpectActions({
      {"*.* /var/log/x \t \n", {"/var/log/x"}},
      {"*.* /var/log/x\r\n", {"/var/log/x"}},
      {"*.* /var/log/x \r", {"/var/log/x"}},
      {"*.* /var/log/x\r \r\n", {"/var/log/x"}},
      // With a tab as separator, a trailing blank must not become the split point.
      {"auth.*\t/var/log/x \r\n", {"/var/log/x"}},
      {"auth.*\t/var/log/x\t\n", {"/var/log/x"}},
      // Only the end of the rule: space inside the action stays.
      {"*.* /var/log/a\rb\n", {"/var/log/a\rb"}},
      {"*.* /var/log/a b \n", {"/var/log/a b"}},
      {"*.* -/var/log/x \r\n", {"/var/log/x"}},
      // A comment after the action stays part of it, so the collector refuses it.
      {"*.info /var/log/x # main log \r\n", {"/var/log/x # main log"}},
      // A selector followed by space only has no action.
      {"*.* \t\r\n", {}},
      {std::string("*.* /var/log/\0x \n", 17), {std::string("/var/log/\0x", 11)}},
  });
}

TEST(SyslogConfActions, EmptyAndBlankLinesEndAContinuedRule) {
  ExpectActions({
      {"*.info /var/log/x \\\n\n*.* /var/log/y\n", {"/var/log/x", "/var/log/y"}},
      {"*.info /var/log/x\\\n \t\n*.* /var/log/y\n", {"/var/log/x", "/var/log/y"}},
      {"*.info \\\n\n/var/log/x\n", {}},
      // Several lines of a rule, then the empty line.
      {"*.info;\\\n mail.none \\\n /var/log/x \\\n\n\n*.* /var/log/y",
       {"/var/log/x", "/var/log/y"}},
      // Outside a continued rule, empty lines are simply no rules.
      {"\n\n*.* /var/log/x\n\n\n*.* /var/log/y\n\n", {"/var/log/x", "/var/log/y"}},
      // Without the empty line the next line still continues the rule.
      {"*.info;\\\n  mail.none /var/log/x\n", {"/var/log/x"}},
      // A comment inside a continued rule is part of it; an empty line after it ends it.
      {"*.* \\\n# c\\\n\n*.* /var/log/y\n", {"# c", "/var/log/y"}},
  });
}

}  // namespace
