// The shared scanners: token splitting with either treatment of the trailing piece, the first
// token and its rest, comment lines and leading blanks. (ToUint32 has its table in
// tests/records/syslog_scan_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "readers/textscan.h"
#include "suitehelpers.h"

namespace {

using Strings = std::vector<std::string>;
using textscan::ETrailingPiece;

using hvxkit::Shown;

TEST(TextScanSplitTokens, DropsEmptyPiecesAndTheTrailingOneOnlyWhenAsked) {
  struct TCase {
    std::string text;
    std::string delimiters;
    Strings dropped;  // with ETrailingPiece::eDropped
    Strings kept;     // with ETrailingPiece::eKept
  };
  const TCase cases[] = {
      {"a b c", " ", {"a", "b"}, {"a", "b", "c"}},
      {"a b c ", " ", {"a", "b", "c"}, {"a", "b", "c"}},
      {"  a  b  ", " ", {"a", "b"}, {"a", "b"}},
      {"abc", " ", {}, {"abc"}},
      {"", " ", {}, {}},
      {"   ", " ", {}, {}},
      {"\n", "\n", {}, {}},
      {"a\n\nb\n", "\n", {"a", "b"}, {"a", "b"}},
      // Any byte of the set delimits.
      {"a\nb\tc", "\n\t", {"a", "b"}, {"a", "b", "c"}},
      // No delimiters: the whole text is the trailing piece.
      {"a b", "", {}, {"a b"}},
      {std::string("a\0b c", 5), " ", {std::string("a\0b", 3)}, {std::string("a\0b", 3), "c"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Shown(c.text) + " at " + Shown(c.delimiters));
    EXPECT_EQ(textscan::SplitTokens(c.text, c.delimiters, ETrailingPiece::eDropped), c.dropped);
    EXPECT_EQ(textscan::SplitTokens(c.text, c.delimiters, ETrailingPiece::eKept), c.kept);
  }
}

TEST(TextScanSplitFirstToken, NeedsADelimiterAfterTheToken) {
  struct TCase {
    std::string text;
    std::string delimiters;
    bool found;
    std::string token, rest;
  };
  const TCase cases[] = {
      // One delimiter.
      {"a ", " ", true, "a", ""},
      {"a", " ", false, "", ""},
      {"a\tb", "\t", true, "a", "b"},
      {"a b", "\t", false, "", ""},
      {"x=y=z", "=", true, "x", "y=z"},
      // A set of them: leading ones of any kind are skipped, later ones stay in the rest.
      {"a b", " \t", true, "a", "b"},
      {"\t a\tb c", " \t", true, "a", "b c"},
      {"a \t b", " \t", true, "a", "\t b"},
      {"a\t", " \t", true, "a", ""},
      {"a", " \t", false, "", ""},
      {" \t ", " \t", false, "", ""},
      {"", " \t", false, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Shown(c.text) + " at " + Shown(c.delimiters));
    const textscan::sFirstToken split = textscan::SplitFirstToken(c.text, c.delimiters);
    EXPECT_EQ(split.found, c.found);
    EXPECT_EQ(split.token, c.token);
    EXPECT_EQ(split.rest, c.rest);
  }
}

TEST(TextScanLines, CommentsAndLeadingBlanks) {
  struct TCommentCase {
    std::string line;
    bool comment;
  };
  const TCommentCase comments[] = {
      {"#", true},    {"# x", true},  {" \t#x", true}, {"##", true},   {"", false},
      {" \t", false}, {"x #", false}, {"\r#", false},  {"\n#", false},
  };
  for (const TCommentCase& c : comments) {
    SCOPED_TRACE(Shown(c.line));
    EXPECT_EQ(textscan::IsCommentLine(c.line), c.comment);
  }

  struct TBlanksCase {
    std::string text;
    std::string rest;
  };
  const TBlanksCase blanks[] = {
      {" \t a b \t", "a b \t"}, {"a", "a"},       {"", ""}, {" \t", ""},
      {"\r a", "\r a"},         {"\n a", "\n a"},
  };
  for (const TBlanksCase& c : blanks) {
    SCOPED_TRACE(Shown(c.text));
    EXPECT_EQ(textscan::WithoutLeadingBlanks(c.text), c.rest);
  }
}

}  // namespace
