// The logrotate directives that stand outside blocks (ReadLogrotateDirectives) and what each
// does to a log's rotation record (ApplyLogrotateDirective).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "readers/config/logrotateconf.h"
#include "suitehelpers.h"

namespace {

using TDirectives = std::vector<std::pair<std::string, std::string>>;

using hvxkit::Shown;

TDirectives Read(const std::string& text) {
  TDirectives directives;
  for (const sLogrotateDirective& d : ReadLogrotateDirectives(text))
    directives.emplace_back(std::string(d.keyword), std::string(d.value));
  return directives;
}

// Every field of the record, so that a change to any of them shows.
std::string Describe(const sLogConf& conf) {
  std::ostringstream out;
  out << "logFile=" << conf.logFile << " compress=" << conf.compress << " oldDir=" << conf.oldDir
      << " uncompressCmd=" << conf.uncompressCmd << " compressExt=" << conf.compressExt
      << " extension=" << conf.extension << " rotate=" << conf.rotate
      << " uncompressCmdSet=" << conf.uncompressCmdSet << " compressExtSet=" << conf.compressExtSet
      << " dateExt=" << conf.dateExt << " dateFormat=" << conf.dateFormat
      << " hourly=" << conf.hourly;
  return out.str();
}

struct TReadCase {
  std::string text;
  TDirectives directives;
};

void ExpectDirectives(const std::vector<TReadCase>& cases) {
  for (const TReadCase& c : cases) {
    SCOPED_TRACE(Shown(c.text));
    EXPECT_EQ(Read(c.text), c.directives);
  }
}

TEST(LogrotateDirectives, KeywordAndAtMostOneValue) {
  ExpectDirectives({
      {"compress\nrotate 4\n", {{"compress", ""}, {"rotate", "4"}}},
      {" \tolddir /var/log/old \t\n", {{"olddir", "/var/log/old"}}},
      {"rotate\t4", {{"rotate", "4"}}},
      {"compressext .bz2\n\n\nextension log", {{"compressext", ".bz2"}, {"extension", "log"}}},
      {"include /etc/logrotate.d\n", {{"include", "/etc/logrotate.d"}}},
      // The carriage return of a CRLF line is part of the value.
      {"rotate 4\r\n", {{"rotate", "4\r"}}},
      // Not directives: a keyword running into another character, a second word, a line
      // that begins with no word character.
      {"rotate=4\ncompress!\nrotate 4 5\n/var/log/x\n-x\n", {}},
      // A comment after the value is a second word.
      {"rotate 4 # four\n", {}},
      {"", {}},
  });
}

TEST(LogrotateDirectives, CommentLinesAreSkipped) {
  ExpectDirectives({
      {"# rotate 9\n \t# compress\nrotate 2\n", {{"rotate", "2"}}},
      // A commented-out block opens nothing.
      {"# /var/log/x {\nrotate 9\n# }\n", {{"rotate", "9"}}},
  });
}

TEST(LogrotateDirectives, BlocksAreSkippedToTheirClosingLine) {
  ExpectDirectives({
      {"compress\n/var/log/x {\n  rotate 9\n  olddir old\n}\nrotate 2\n",
       {{"compress", ""}, {"rotate", "2"}}},
      {"/var/log/a /var/log/b {\nrotate 9\n  }\nrotate 2", {{"rotate", "2"}}},
      // A block without its closing line runs to the end.
      {"/var/log/x {\n  rotate 9\n", {}},
      // The name on one line, the brace on the next: a path, or a directive-shaped word.
      {"/var/log/x\n{\n  rotate 9\n}\nrotate 3\n", {{"rotate", "3"}}},
      {"messages\n  {\n  rotate 9\n}\nrotate 3\n", {{"rotate", "3"}}},
      {"compress\n{ rotate 9\n}\n", {}},
      // A word before a line that does not begin with "{" stays a directive.
      {"messages\nrotate 3\n", {{"messages", ""}, {"rotate", "3"}}},
      // Shell text of a script section is no directive, nor its "}".
      {"postrotate\n  rotate 9\n}\nendscript\nrotate 2\n", {{"rotate", "2"}}},
  });
}

TEST(LogrotateApply, EachDirectiveSetsItsField) {
  struct TCase {
    std::string keyword, value;
    sLogConf expected;
  };
  auto with = [](auto set) {
    sLogConf conf;
    set(conf);
    return conf;
  };
  const TCase cases[] = {
      {"compress", "", with([](sLogConf& c) { c.compress = true; })},
      {"nocompress", "", sLogConf()},
      {"olddir", "/var/log/old", with([](sLogConf& c) { c.oldDir = "/var/log/old"; })},
      {"olddir", "old", with([](sLogConf& c) { c.oldDir = "old"; })},
      {"uncompresscmd", "bunzip2", with([](sLogConf& c) {
         c.uncompressCmd = "bunzip2";
         c.uncompressCmdSet = true;
       })},
      {"compressext", ".bz2", with([](sLogConf& c) {
         c.compressExt = "bz2";
         c.compressExtSet = true;
       })},
      {"compressext", "xz", with([](sLogConf& c) {
         c.compressExt = "xz";
         c.compressExtSet = true;
       })},
      {"extension", ".log", with([](sLogConf& c) { c.extension = "log"; })},
      {"extension", "log", with([](sLogConf& c) { c.extension = "log"; })},
      {"rotate", "7", with([](sLogConf& c) { c.rotate = 7; })},
      {"rotate", "0007", with([](sLogConf& c) { c.rotate = 7; })},
      {"rotate", "4294967295", with([](sLogConf& c) { c.rotate = 4294967295u; })},
      // Directives the collector does not need change nothing.
      {"missingok", "", sLogConf()},
      {"size", "100k", sLogConf()},
      {"include", "/etc/logrotate.d", sLogConf()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.keyword + " " + c.value);
    sLogConf conf;
    EXPECT_TRUE(ApplyLogrotateDirective({c.keyword, c.value}, &conf));
    EXPECT_EQ(Describe(conf), Describe(c.expected));
  }
}

TEST(LogrotateApply, LaterDirectivesOverrideEarlierOnes) {
  sLogConf conf;
  for (const sLogrotateDirective& d :
       ReadLogrotateDirectives("compress\nrotate 4\nnocompress\nrotate 2\nolddir a\nolddir b\n"))
    EXPECT_TRUE(ApplyLogrotateDirective(d, &conf));
  EXPECT_FALSE(conf.compress);
  EXPECT_EQ(conf.rotate, 2u);
  EXPECT_EQ(conf.oldDir, "b");
}

TEST(LogrotateApply, BadRotateValueIsRefusedAndChangesNothing) {
  sLogConf before;
  before.logFile = "/var/log/messages";
  before.compress = true;
  before.oldDir = "old";
  before.rotate = 3;
  for (const std::string value :
       {"", "4\r", "-1", "+4", "0x10", "four", " 4", "4 ", "4294967296", "99999999999999999999"}) {
    SCOPED_TRACE("'" + Shown(value) + "'");
    sLogConf conf = before;
    EXPECT_FALSE(ApplyLogrotateDirective({"rotate", value}, &conf));
    EXPECT_EQ(Describe(conf), Describe(before));
  }
}

}  // namespace
