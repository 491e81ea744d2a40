// The logrotate directive reader: tokenizer, comment test and GetConfigParams, which applies
// the directives that stand outside blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "confdescribe.h"
#include "hostkit.h"
#include "tlogrotate.h"

namespace {

using logrotatetest::Describe;

struct TTokCase {
  std::string input;
  std::string delimiters;
  std::vector<std::string> tokens;
};

TEST(LogrotateMultiStringTok, KeepsThePieceAfterTheLastDelimiterAndDropsEmptyOnes) {
  const TTokCase cases[] = {
      {"a\n\nb", "\n", {"a", "b"}},
      {"\nx", "\n", {"x"}},
      {"a\nb", "\n", {"a", "b"}},
      {"a\nb\n", "\n", {"a", "b"}},
      {"abc", "\n", {"abc"}},
      {"", "\n", {}},
      {"\n\n", "\n", {}},
      {"a b\tc  d", " \t", {"a", "b", "c", "d"}},
      {std::string("a\0b\nc", 5), "\n", {std::string("a\0b", 3), "c"}},
  };
  TLogRotate rotate;
  for (const TTokCase& c : cases) {
    SCOPED_TRACE(c.input);
    std::string text = c.input;
    EXPECT_EQ(rotate.MultiStringTok(text, c.delimiters.c_str()), c.tokens);
    EXPECT_EQ(text, c.input);
  }
}

TEST(LogrotateCommentedCode, IsTrueOnlyWhenTheFirstNonBlankIsAHash) {
  const struct {
    const char* line;
    bool comment;
  } cases[] = {
      {"\t#x", true}, {"  # rotate 9", true}, {"#", true},      {"x#", false},
      {"", false},    {"   \t ", false},      {nullptr, false},
  };
  TLogRotate rotate;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "(null)");
    EXPECT_EQ(rotate.CommentedCode(c.line), c.comment);
  }
}

struct TParamsCase {
  std::string text;
  std::string expected;  // Describe() of the record after reading, from the default record
};

// Records are described with an empty logFile, hence the leading blank.
std::string Expect(bool compress, const std::string& oldDir, const std::string& cmd,
                   const std::string& ext, const std::string& extension, uint32_t rotate) {
  sLogConf conf;
  conf.compress = compress;
  conf.oldDir = oldDir;
  conf.uncompressCmd = cmd;
  conf.compressExt = ext;
  conf.extension = extension;
  conf.rotate = rotate;
  return Describe(conf);
}

std::string ExpectRotate(uint32_t rotate) { return Expect(false, "", "gunzip", "gz", "", rotate); }

void CheckParams(const TParamsCase& c) {
  SCOPED_TRACE(c.text);
  hvxkit::THostKit kit;
  TLogRotate rotate;
  sLogConf conf;
  rotate.GetConfigParams(c.text, &conf);
  EXPECT_EQ(Describe(conf), c.expected);
  EXPECT_TRUE(kit.Messages(NQORHVX20::ILogger::eWarning).empty());
}

TEST(LogrotateGetConfigParams, AppliesDirectivesWithAnyNonBlankValue) {
  const TParamsCase cases[] = {
      {"rotate 4\ncompress\ncompressext xz", Expect(true, "", "gunzip", "xz", "", 4)},
      {"rotate 007", ExpectRotate(7)},
      {"rotate 4294967295", ExpectRotate(4294967295u)},
      {"\t  rotate 4", ExpectRotate(4)},
      {"rotate 4 \t", ExpectRotate(4)},
      {"rotate\t4", ExpectRotate(4)},
      {"rotate 4\nrotate 6", ExpectRotate(6)},
      {"compress\nnocompress", ExpectRotate(0)},
      {"olddir /var/log/old\nuncompresscmd /usr/bin/gunzip",
       Expect(false, "/var/log/old", "/usr/bin/gunzip", "gz", "", 0)},
      {"olddir old\nuncompresscmd bunzip2", Expect(false, "old", "bunzip2", "gz", "", 0)},
      // logrotate's own spelling of extensions, with the dot; only one dot is taken off.
      {"compressext .bz2\nextension .log", Expect(false, "", "gunzip", "bz2", "log", 0)},
      {"compressext ..x\nextension log", Expect(false, "", "gunzip", ".x", "log", 0)},
      // The keyword alone sets a string field to the empty string.
      {"olddir x\nolddir\ncompressext", Expect(false, "", "gunzip", "", "", 0)},
      // Not directives: a second word, a keyword running into another character, unknown
      // keywords, comments.
      {"olddir /a /b\nrotate 4 5\nrotate=3\nrotate4\ncreate 0664 root utmp", ExpectRotate(0)},
      {"  # rotate 9\n#compress", ExpectRotate(0)},
      {"Rotate 3\nCOMPRESS", ExpectRotate(0)},
  };
  for (const TParamsCase& c : cases) CheckParams(c);
}

TEST(LogrotateGetConfigParams, PassesOverBlocksInEveryLayout) {
  const TParamsCase cases[] = {
      {"weekly\nrotate 4\ncompress\n/var/log/wtmp {\n  rotate 1\n  nocompress\n}\n",
       Expect(true, "", "gunzip", "gz", "", 4)},
      // A directive-shaped line before a line opening with "{" names that block.
      {"mylog\n{\n  rotate 9\n}\nrotate 3", ExpectRotate(3)},
      {"compress\n{\n  rotate 9\n}", ExpectRotate(0)},
      {"compress\n\n\n{\n  rotate 9\n}", ExpectRotate(0)},
      {"compress\n   \t{\n  rotate 9\n}", ExpectRotate(0)},
      // ... but a directive before a block header line is a directive.
      {"compress\n/var/log/x {\n  rotate 9\n}", Expect(true, "", "gunzip", "gz", "", 0)},
      {"compress\n/var/log/x\n{\n  rotate 9\n}", Expect(true, "", "gunzip", "gz", "", 0)},
      {"compress\n   \n{\n  rotate 9\n}", Expect(true, "", "gunzip", "gz", "", 0)},
      {"compress\n# its block\n{\n  rotate 9\n}", Expect(true, "", "gunzip", "gz", "", 0)},
      // Paths on lines of their own, then the brace alone: the block never leaks.
      {"/var/log/a\n/var/log/b\n{\n  rotate 9\n  compress\n}\nrotate 2", ExpectRotate(2)},
      {"/var/log/x\n  {\n  rotate 9\n}", ExpectRotate(0)},
      {"{ rotate 9\n}\nrotate 1", ExpectRotate(1)},
      // Only a line of blanks and one "}" closes; nested braces are not recognised.
      {"/var/log/a {\n  rotate 9\n} \n  rotate 8\n\t}\nrotate 2", ExpectRotate(2)},
      {"/var/log/a {\n  x {\n    }\n  compress\n}", Expect(true, "", "gunzip", "gz", "", 0)},
      // A block that is never closed ends the reading; what came before stays applied.
      {"rotate 3\n/var/log/x {\n  rotate 9\ncompress", ExpectRotate(3)},
  };
  for (const TParamsCase& c : cases) CheckParams(c);
}

TEST(LogrotateGetConfigParams, ReadsNothingInScriptSections) {
  const TParamsCase cases[] = {
      // A script's "}" neither ends the block being passed over nor is a line of its own.
      {"/var/log/a {\n  postrotate\n    f() {\n      rotate 9\n    }\n  endscript\n  compress\n}\n"
       "rotate 2",
       ExpectRotate(2)},
      {"/var/log/a\n{\n  prerotate\n  }\n  endscript\n  rotate 9\n}\nrotate 2", ExpectRotate(2)},
      // In a block's body (as the block search hands it over) and outside blocks alike.
      {"\n  sharedscripts\n  postrotate\n    rotate 9\n    compress\n  endscript\n  rotate 2\n",
       ExpectRotate(2)},
      {"firstaction\nrotate 9\nendscript\nlastaction\ncompress\nendscript\npreremove\nrotate 8\n"
       "endscript\nrotate 2",
       ExpectRotate(2)},
      // A section without endscript runs to the end of the text.
      {"rotate 2\npostrotate\nrotate 9\n}\nrotate 8", ExpectRotate(2)},
      // Only a line whose one word is the keyword begins a section.
      {"postrotate now\nrotate 2", ExpectRotate(2)},
      {"# postrotate\nrotate 2\n", ExpectRotate(2)},
  };
  for (const TParamsCase& c : cases) CheckParams(c);
}

TEST(LogrotateGetConfigParams, TakesTheCompressionNamesFromAKnownCompressor) {
  const TParamsCase cases[] = {
      {"compresscmd gzip", Expect(false, "", "gunzip", "gz", "", 0)},
      {"compresscmd /usr/bin/pigz", Expect(false, "", "gunzip", "gz", "", 0)},
      {"compresscmd /bin/bzip2", Expect(false, "", "bunzip2", "bz2", "", 0)},
      {"compresscmd /usr/bin/xz", Expect(false, "", "unxz", "xz", "", 0)},
      {"compresscmd zstd", Expect(false, "", "unzstd", "zst", "", 0)},
      // The last compressor wins over an earlier one.
      {"compresscmd xz\ncompresscmd bzip2", Expect(false, "", "bunzip2", "bz2", "", 0)},
      // Names given on their own win, before or after the compressor.
      {"compressext .lzma\ncompresscmd xz", Expect(false, "", "unxz", "lzma", "", 0)},
      {"uncompresscmd xzcat\ncompresscmd xz", Expect(false, "", "xzcat", "xz", "", 0)},
      {"compresscmd xz\ncompressext xzz\nuncompresscmd xzcat",
       Expect(false, "", "xzcat", "xzz", "", 0)},
      // Unknown compressors, and names that only contain a known one, change nothing.
      {"compresscmd /usr/bin/lz4", ExpectRotate(0)},
      {"compresscmd /usr/bin/xz2\ncompresscmd xz/\ncompresscmd gzip.sh", ExpectRotate(0)},
      {"compresscmd xz\ncompresscmd lz4", Expect(false, "", "unxz", "xz", "", 0)},
  };
  for (const TParamsCase& c : cases) CheckParams(c);
}

// An explicit name, given globally, stays in force when a block names a compressor.
TEST(LogrotateGetConfigParams, KeepsGlobalCompressionNamesInBlocks) {
  hvxkit::THostKit kit;
  TLogRotate rotate;
  sLogConf global;
  rotate.GetConfigParams("compressext .lzma\ncompresscmd gzip\n", &global);
  sLogConf block = global;
  rotate.GetConfigParams("\n  compresscmd /usr/bin/xz\n", &block);
  EXPECT_EQ(Describe(block), Expect(false, "", "unxz", "lzma", "", 0));
}

TEST(LogrotateGetConfigParams, ReadsTheDatedNaming) {
  const struct {
    std::string text;
    bool dateExt;
    std::string format;
    bool hourly;
  } cases[] = {
      {"dateext", true, "", false},
      {"dateext\nnodateext", false, "", false},
      {"dateext\ndateformat -%Y-%m-%d", true, "-%Y-%m-%d", false},
      {"dateformat .%s\ndateformat", false, "", false},
      {"dateformat -%Y %m", false, "", false},  // two values: no directive
      {"hourly", false, "", true},
      {"hourly\nweekly", false, "", false},
      {"hourly\ndaily", false, "", false},
      {"hourly\nmonthly", false, "", false},
      {"hourly\nyearly", false, "", false},
      {"weekly\nhourly", false, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    hvxkit::THostKit kit;
    TLogRotate rotate;
    sLogConf conf;
    rotate.GetConfigParams(c.text, &conf);
    EXPECT_EQ(conf.dateExt, c.dateExt);
    EXPECT_EQ(conf.dateFormat, c.format);
    EXPECT_EQ(conf.hourly, c.hourly);
  }
}

TEST(LogrotateGetConfigParams, WarnsWhenTheRotateCountDoesNotConvert) {
  const struct {
    std::string text;
    std::string warning;
  } cases[] = {
      {"rotate", "Could not convert to integer rotate value from "},
      {"rotate 12abc", "Could not convert to integer rotate value from 12abc"},
      {"rotate 4294967296", "Could not convert to integer rotate value from 4294967296"},
      {"rotate 99999999999999999999",
       "Could not convert to integer rotate value from "
       "99999999999999999999"},
      {"rotate -1", "Could not convert to integer rotate value from -1"},
      {"rotate +1", "Could not convert to integer rotate value from +1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    hvxkit::THostKit kit;
    TLogRotate rotate;
    sLogConf conf;
    conf.rotate = 5;
    rotate.GetConfigParams(c.text + "\ncompress", &conf);
    EXPECT_EQ(conf.rotate, 5u);
    EXPECT_TRUE(conf.compress) << "the lines after the failed one are still read";
    EXPECT_EQ(kit.Messages(NQORHVX20::ILogger::eWarning), std::vector<std::string>{c.warning});
  }
}

TEST(LogrotateGetConfigParams, WritesOnlyItsTracesToTheCoreLogger) {
  hvxkit::THostKit kit;
  TLogRotate rotate(kit.Provider());
  sLogConf conf;
  conf.logFile = "/var/log/x";
  rotate.GetConfigParams("weekly\nmissingok\n", &conf);
  EXPECT_EQ(Describe(conf), "/var/log/x" + ExpectRotate(0));
  ASSERT_EQ(kit.Logs().size(), 2u);
  EXPECT_EQ(kit.Logs()[0].severity, NQORHVX20::ILogger::eDebug);
  EXPECT_EQ(kit.Logs()[0].message, "Entering TLogRotate::GetConfigParams routine");
  EXPECT_EQ(kit.Logs()[1].severity, NQORHVX20::ILogger::eDebug);
  EXPECT_EQ(kit.Logs()[1].message, "Exiting TLogRotate::GetConfigParams routine");
}

}  // namespace
