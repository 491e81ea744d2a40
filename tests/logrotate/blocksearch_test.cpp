// The scanners of the logrotate configuration: the block search, the include line and the
// header test. The block search and the include line are also run against Boost.Regex with
// the configuration's expressions over many generated texts without script sections (which
// no expression describes): they must find the same things.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "readers/config/logrotateconf.h"
#include "regexoracles.h"

namespace {

using TBlockTexts = std::vector<std::pair<std::string, std::string>>;  // header, body

std::vector<sLogrotateBlock> ScannerBlocks(const std::string& text) {
  std::vector<sLogrotateBlock> blocks;
  sLogrotateBlock block;
  std::size_t from = 0;
  while (FindLogrotateBlock(text, from, &block)) {
    blocks.push_back(block);
    from = block.end;
  }
  return blocks;
}

std::vector<sLogrotateBlock> RegexBlocks(const std::string& text) {
  std::vector<sLogrotateBlock> blocks;
  for (const regexoracle::sBlockMatch& match : regexoracle::BlockMatches(text)) {
    sLogrotateBlock block;
    block.begin = match.whole.begin;
    block.headerBegin = match.header.begin;
    block.headerEnd = match.header.end;
    block.bodyBegin = match.body.begin;
    block.bodyEnd = match.body.end;
    block.end = match.whole.end;
    blocks.push_back(block);
  }
  return blocks;
}

TBlockTexts Texts(const std::string& text, const std::vector<sLogrotateBlock>& blocks) {
  TBlockTexts texts;
  for (const sLogrotateBlock& b : blocks) {
    texts.emplace_back(text.substr(b.headerBegin, b.headerEnd - b.headerBegin),
                       text.substr(b.bodyBegin, b.bodyEnd - b.bodyBegin));
  }
  return texts;
}

std::string Offsets(const std::vector<sLogrotateBlock>& blocks) {
  std::string out;
  for (const sLogrotateBlock& b : blocks) {
    out += "[" + std::to_string(b.begin) + " " + std::to_string(b.headerBegin) + "-" +
           std::to_string(b.headerEnd) + " " + std::to_string(b.bodyBegin) + "-" +
           std::to_string(b.bodyEnd) + " " + std::to_string(b.end) + "]";
  }
  return out;
}

struct TBlockCase {
  std::string input;
  TBlockTexts blocks;
};

TEST(LogrotateBlockSearch, FindsHeadersAndBodies) {
  const TBlockCase cases[] = {
      {"/var/log/messages {\n    rotate 2\n}\n", {{"/var/log/messages ", "\n    rotate 2\n"}}},
      {"  \t/a {x}\n/b {y}", {{"/a ", "x"}, {"/b ", "y"}}},
      // A header reaches back to the earliest line start not cut off by one of "{|^#".
      {"weekly\nrotate 4\ncompress\n/var/log/messages {\n rotate 2\n}",
       {{"weekly\nrotate 4\ncompress\n/var/log/messages ", "\n rotate 2\n"}}},
      {"weekly\n# per file\n/var/log/messages {\n rotate 2\n}",
       {{"/var/log/messages ", "\n rotate 2\n"}}},
      {"a | b\nc {x}", {{"c ", "x"}}},
      // The brace on its own line: the header is the path line with its line feed.
      {"/var/log/boot.log\n{\n    rotate 7\n}\n", {{"/var/log/boot.log\n", "\n    rotate 7\n"}}},
      {"/var/log/a\n/var/log/b\n{\nx\n}", {{"/var/log/a\n/var/log/b\n", "\nx\n"}}},
      // A header of blanks alone keeps one of them.
      {"# c\n   {x}", {{" ", "x"}}},
      // Nested braces are not recognised; the body ends at the first "}".
      {"x {a{b}c}\ny {d}", {{"x ", "a{b"}, {"y ", "d"}}},
      // The next block begins on a line after the previous "}".
      {"/a {x} /b {y}\n/c {z}", {{"/a ", "x"}, {"/c ", "z"}}},
      {"/a {x}\n}\n/b {y}", {{"/a ", "x"}, {"}\n/b ", "y"}}},
      // An empty body does not match; the search goes on after it.
      {"/a {}\n/b {y}", {{"/b ", "y"}}},
      {"/a {}/b {y}", {}},
      // No block: nothing before the brace, another stop character first, no "}".
      {"{x}", {}},
      {"^x {a}", {}},
      {"#/x {a}", {}},
      {"/a {\n  rotate 2\n", {}},
      {"", {}},
  };
  for (const TBlockCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Texts(c.input, ScannerBlocks(c.input)), c.blocks);
  }
}

TEST(LogrotateBlockSearch, PassesOverTheBracesOfScriptSections) {
  const std::string script = "\tpostrotate\n\t\tif x; then { a; }; fi\n\t}\n\tendscript\n";
  const TBlockCase cases[] = {
      // The body runs past the script's braces to the first "}" after it.
      {"/a {\n" + script + "\trotate 2\n}\n/b {y}",
       {{"/a ", "\n" + script + "\trotate 2\n"}, {"/b ", "y"}}},
      {"/a {\n prerotate \n}\n endscript\n}", {{"/a ", "\n prerotate \n}\n endscript\n"}}},
      {"/a {\nfirstaction\n}\nendscript\n}", {{"/a ", "\nfirstaction\n}\nendscript\n"}}},
      {"/a {\nlastaction\n}\nendscript\n}", {{"/a ", "\nlastaction\n}\nendscript\n"}}},
      {"/a {\npreremove\n}\nendscript\n}", {{"/a ", "\npreremove\n}\nendscript\n"}}},
      // A section that never ends leaves the block unclosed.
      {"/a {\npostrotate\n}\n}\n/b {y}", {}},
      // Outside a block a section opens nothing and ends the header begun before it.
      {"postrotate\n/x {a}\nendscript\n/b {y}", {{"/b ", "y"}}},
      {"/x\npostrotate\nendscript\n{a}", {}},
      // Only a line whose one word is the keyword begins or ends a section.
      {"/a {\npostrotate x\n}\n/b {y}", {{"/a ", "\npostrotate x\n"}, {"/b ", "y"}}},
      {"/a {\n# postrotate\n}", {{"/a ", "\n# postrotate\n"}}},
      {"/a {\npostrotate\nendscript x\n}\nendscript\n}",
       {{"/a ", "\npostrotate\nendscript x\n}\nendscript\n"}}},
      {"/a {\nPostrotate\n}", {{"/a ", "\nPostrotate\n"}}},
      // The "{" line itself is no section start.
      {"/a { postrotate\n}", {{"/a ", " postrotate\n"}}},
  };
  for (const TBlockCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Texts(c.input, ScannerBlocks(c.input)), c.blocks);
  }
}

TEST(LogrotateBlockSearch, StartsAtALineStartOnly) {
  const std::string text = "x {a}\ny {b}";
  sLogrotateBlock block;
  ASSERT_TRUE(FindLogrotateBlock(text, 6, &block));  // just after a line feed
  EXPECT_EQ(block.begin, 6u);
  ASSERT_TRUE(FindLogrotateBlock(text, 1, &block));  // inside the first line
  EXPECT_EQ(block.begin, 6u);
  EXPECT_FALSE(FindLogrotateBlock(text, 7, &block));
  EXPECT_FALSE(FindLogrotateBlock(text, text.size(), &block));
  EXPECT_FALSE(FindLogrotateBlock(text, text.size() + 1, &block));
}

TEST(LogrotateIncludeLine, TakesTheRestOfTheFirstIncludeLine) {
  const struct {
    std::string input;
    bool found;
    std::string directory;
  } cases[] = {
      {"weekly\ninclude /etc/logrotate.d\n", true, "/etc/logrotate.d"},
      {"  include\t /etc/logrotate.d \t\r\n", true, "/etc/logrotate.d"},
      {"include /a\ninclude /b\n", true, "/a"},
      {"include /a b\n", true, "/a b"},
      {"include /etc/logrotate.d", true, "/etc/logrotate.d"},
      {"weekly\ninclude /etc/logrotate.d", true, "/etc/logrotate.d"},
      {"weekly\ninclude /etc/logrotate.d\r", true, "/etc/logrotate.d"},
      // Nothing after the word: no include line, and the search goes on.
      {"include   \ninclude /b", true, "/b"},
      {"include \r\n", false, ""},
      {"include \n", false, ""},
      {"include\n", false, ""},
      {"include\r/a\n", false, ""},
      {"includes /a\n", false, ""},
      {"postrotate\ninclude /a\nendscript\ninclude /b\n", true, "/b"},
      {"xinclude /a\n", false, ""},
      {"# include /a\n", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::string directory = "stale";
    EXPECT_EQ(FindLogrotateInclude(c.input, &directory), c.found);
    EXPECT_EQ(directory, c.directory);
  }
}

TEST(LogrotateHeaderNames, MatchesWholeWordsAndGlobPatterns) {
  const struct {
    std::string header;
    std::string path;
    bool names;
  } cases[] = {
      {"/var/log/messages ", "/var/log/messages", true},
      {"/var/log/messages /var/log/secure ", "/var/log/secure", true},
      {"weekly\nrotate 4\ncompress\n/var/log/messages ", "/var/log/messages", true},
      {"/var/log/cron\n/var/log/messages\n", "/var/log/messages", true},
      {"\t\"/var/log/messages\" ", "/var/log/messages", true},
      {"/var/log/*.log ", "/var/log/auth.log", true},
      {"/var/log/[ms]essages /var/log/x?", "/var/log/messages", true},
      {"/var/log/x? ", "/var/log/x1", true},
      // No substring test, and "*" does not cross "/".
      {"/var/log/messages.old ", "/var/log/messages", false},
      {"/var/log/messages ", "/var/log/messages.old", false},
      {"/var/log/mess ", "/var/log/messages", false},
      {"/var/log/*.log ", "/var/log/sub/auth.log", false},
      {"* ", "/var/log/messages", false},
      {"\"/var/log/messages ", "/var/log/messages", false},
      {std::string("/var/log/messages\0x ", 20), "/var/log/messages", false},
      {"", "/var/log/messages", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header + " / " + c.path);
    EXPECT_EQ(LogrotateHeaderNames(c.header, c.path), c.names);
  }
}

// ---- The same results as the configuration's expressions -------------------------------

// Ordinary configuration texts: line feeds end lines, blanks and tabs are the only blanks.
// Half are free mixtures of the characters that matter, half are shaped like real files.
class TTextGenerator {
 public:
  explicit TTextGenerator(unsigned seed) : m_random(seed) {}

  std::string Next() { return Pick(2) == 0 ? Mixture() : Shaped(); }

 private:
  std::size_t Pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random);
  }

  std::string Mixture() {
    // clang-format off
    static const std::vector<std::string> pieces = {
        "\n", "\n", "\n", " ", " ", "\t", "{", "{", "}", "}", "#", "|", "^",
        "/var/log/a", "rotate", "4", "x", "include", "includes", "\xc3\xa9", "\"", "*",
        std::string(1, '\0')};
    // clang-format on
    std::string text;
    const std::size_t count = Pick(60);
    for (std::size_t i = 0; i < count; ++i) text += pieces[Pick(pieces.size())];
    return text;
  }

  std::string Indent() {
    static const char* const indents[] = {"", "", " ", "    ", "\t", " \t "};
    return indents[Pick(6)];
  }

  std::string Shaped() {
    // clang-format off
    static const char* const directives[] = {"compress", "rotate 4", "weekly", "missingok",
                                             "olddir /var/log/old", "include /etc/logrotate.d",
                                             "", "postrotate", "endscript", "kill -HUP `cat x`"};
    // clang-format on
    static const char* const paths[] = {"/var/log/messages", "/var/log/*.log", "mylog",
                                        "\"/var/log/a b\""};
    std::string text;
    const std::size_t lines = Pick(25);
    for (std::size_t i = 0; i < lines; ++i) {
      switch (Pick(8)) {
        case 0:
          text += Indent() + paths[Pick(4)] + (Pick(2) ? " {" : "\n" + Indent() + "{");
          break;
        case 1:
          text += Indent() + "}";
          break;
        case 2:
          text += Indent() + "# " + directives[Pick(10)];
          break;
        case 3:
          text += Indent() + "echo a || b | c ^ d";
          break;
        default:
          text += Indent() + directives[Pick(10)];
          break;
      }
      if (Pick(10) != 0) text += Pick(8) ? "\n" : Indent() + "\n";
    }
    return text;
  }

  std::mt19937 m_random;
};

// The texts on which the scanners and the expressions must agree: those that no script
// section can begin in.
bool WithoutScriptWords(const std::string& text) {
  for (const char* word : {"prerotate", "postrotate", "firstaction", "lastaction", "preremove"}) {
    if (text.find(word) != std::string::npos) return false;
  }
  return true;
}

TEST(LogrotateBlockSearch, FindsWhatTheExpressionFinds) {
  TTextGenerator generator(20240315);
  std::size_t withBlocks = 0;
  std::size_t withSeveral = 0;
  std::size_t withLongHeaders = 0;
  for (int i = 0; i < 40000; ++i) {
    const std::string text = generator.Next();
    if (!WithoutScriptWords(text)) continue;
    const std::vector<sLogrotateBlock> expected = RegexBlocks(text);
    const std::vector<sLogrotateBlock> found = ScannerBlocks(text);
    ASSERT_EQ(Offsets(found), Offsets(expected)) << "text: \"" << text << "\"";
    withBlocks += expected.empty() ? 0 : 1;
    withSeveral += expected.size() > 1 ? 1 : 0;
    for (const sLogrotateBlock& b : expected) {
      if (text.find('\n', b.headerBegin) < b.headerEnd) {
        ++withLongHeaders;
        break;
      }
    }
  }
  // The texts must exercise the search, not only its failures.
  EXPECT_GT(withBlocks, 5000u);
  EXPECT_GT(withSeveral, 1000u);
  EXPECT_GT(withLongHeaders, 1000u);
}

TEST(LogrotateIncludeLine, FindsWhatTheExpressionFinds) {
  TTextGenerator generator(7);
  std::size_t found = 0;
  for (int i = 0; i < 40000; ++i) {
    const std::string text = generator.Next();
    if (!WithoutScriptWords(text)) continue;
    std::string expectedDirectory;
    const bool expected = regexoracle::IncludeMatch(text, &expectedDirectory);
    std::string directory;
    ASSERT_EQ(FindLogrotateInclude(text, &directory), expected) << "text: \"" << text << "\"";
    if (expected) {
      ASSERT_EQ(directory, expectedDirectory) << "text: \"" << text << "\"";
      ++found;
    }
  }
  EXPECT_GT(found, 2000u);
}

}  // namespace
