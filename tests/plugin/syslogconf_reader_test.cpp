// The syslog configuration read as text: the candidate actions of its rules (line ends,
// trailing space, continued rules) and the lexical spelling that the collector lists them in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers/config/syslogconf.h"
#include "readers/lexicalpath.h"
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

TEST(SyslogConfReaderTest, SpaceThatEndsARuleIsNoPartOfTheAction) {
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

TEST(SyslogConfReaderTest, EmptyAndBlankLinesEndAContinuedRule) {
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

TEST(LexicalPathTest, NormalSpelling) {
  const struct {
    std::string path;
    std::string normal;
  } cases[] = {
      {"/var/log/messages", "/var/log/messages"},
      {"/var/log//messages", "/var/log/messages"},
      {"//var///log/messages", "/var/log/messages"},
      {"/var/log/messages/", "/var/log/messages"},
      {"/var/log/messages//", "/var/log/messages"},
      {"/var/./log/././messages", "/var/log/messages"},
      {"/var/log/messages/.", "/var/log/messages"},
      {"/var/log/../log/messages", "/var/log/../log/messages"},
      {"/var//log/..//log/./messages/", "/var/log/../log/messages"},
      {"/../x", "/../x"},
      {"/var/log/.hidden", "/var/log/.hidden"},
      {"/var/log/...", "/var/log/..."},
      {"/var/log/x.", "/var/log/x."},
      {"/var/log/a\\b", "/var/log/a\\b"},
      {"/", "/"},
      {"//./", "/"},
      {"var//log/./x/", "var/log/x"},
      {"./x", "x"},
      {"./", "."},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LexicallyNormalPath(c.path), c.normal);
  }
}

}  // namespace
