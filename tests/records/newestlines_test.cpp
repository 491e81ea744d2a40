// TNewestLines: the newest lines of a log's texts, handed over newest first, up to the cap.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "newestlines.h"

namespace {

using Strings = std::vector<std::string>;

// Checks TNewestLines against tables of cases: the lines it keeps, the result of each Take and the
// overflow flag. ExpectNewestLines builds a fresh object from a case's cap, feeds it the texts in
// their listed order, newest first, and compares only after the last text is in. Three tests
// supply such tables, and the last one calls the class directly to compare addresses instead of
// contents.
struct TText {
  std::string text;
  bool lastLineComplete;
};

struct TCase {
  std::string what;
  uint64_t cap;
  std::vector<TText> texts;  // newest first
  Strings lines;             // the kept lines, newest first
  std::vector<bool> taken;   // what each Take returned
  bool overflowed;
};

// A mismatch does not end the loop, so later cases still run, and the trace names the case that
// failed.
void ExpectNewestLines(const std::vector<TCase>& cases) {
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TNewestLines newest(c.cap);
    std::vector<bool> taken;
    for (const TText& text : c.texts)
      taken.push_back(newest.Take(text.text, text.lastLineComplete));
    // The range runs from the begin of one Lines() call to the end of another, so both calls must
    // refer to the same container. Copying into strings makes this a comparison of contents.
    EXPECT_EQ(Strings(newest.Lines().begin(), newest.Lines().end()), c.lines);
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(newest.Overflowed(), c.overflowed);
  }
}

// Overflow means that a line was left out, not that the cap was reached. With three lines, cap 3
// still returns true, while cap 2 keeps c and b and returns false because of a.
TEST(NewestLines, KeepsTheNewestLinesUpToTheCap) {
  const TText current = {"a\nb\nc\n", false};
  ExpectNewestLines({
      {"cap above the lines", 5, {current}, {"c", "b", "a"}, {true}, false},
      {"cap equal to the lines", 3, {current}, {"c", "b", "a"}, {true}, false},
      {"cap below the lines", 2, {current}, {"c", "b"}, {false}, true},
      {"cap 0", 0, {current}, {}, {false}, true},
      {"cap 0, no lines", 0, {{"", false}, {"\n\n", true}}, {}, {true, true}, false},
  });
}

TEST(NewestLines, TheLastPieceIsALineOnlyInACompleteText) {
  ExpectNewestLines({
      {"unfinished line", 5, {{"a\nb\npartial", false}}, {"b", "a"}, {true}, false},
      {"complete text", 5, {{"a\nb\nlast", true}}, {"last", "b", "a"}, {true}, false},
      {"no line feed, unfinished", 5, {{"partial", false}}, {}, {true}, false},
      {"no line feed, complete", 5, {{"only", true}}, {"only"}, {true}, false},
      // The unfinished line takes no room under the cap.
      {"unfinished line at the cap", 1, {{"a\npartial", false}}, {"a"}, {true}, false},
      // Empty pieces between line feeds are no lines, and take no room either.
      {"empty pieces, complete", 2, {{"\n\na\n\n\nb\n\n", true}}, {"b", "a"}, {true}, false},
      {"empty pieces, unfinished", 2, {{"\n\na\n\n\nb\n\n", false}}, {"b", "a"}, {true}, false},
      {"line feeds only", 1, {{"\n", false}, {"\n\n", true}}, {}, {true, true}, false},
  });
}

TEST(NewestLines, OlderTextsFollowUntilTheCapIsPassed) {
  // Adds d and c only, as the last piece is unfinished. With cap 4, b and a of the rotated text
  // fill the list exactly, and x of the oldest text is the line too many.
  const TText current = {"c\nd\nunfinished", false};
  const TText rotated = {"a\nb", true};
  const TText oldest = {"x\n", true};
  ExpectNewestLines({
      {"all fit",
       10,
       {current, rotated, oldest},
       {"d", "c", "b", "a", "x"},
       {true, true, true},
       false},
      // A rotated text's last line counts and stays apart from the next text's first.
      {"two texts", 10, {{"c\n", false}, rotated}, {"c", "b", "a"}, {true, true}, false},
      {"cap reached exactly", 4, {current, rotated}, {"d", "c", "b", "a"}, {true, true}, false},
      {"cap passed in the second text",
       3,
       {current, rotated},
       {"d", "c", "b"},
       {true, false},
       true},
      // Once passed, a text adds nothing.
      {"cap passed in the first text",
       1,
       {current, rotated, oldest},
       {"d"},
       {false, false, false},
       true},
      {"cap reached, then one more line",
       4,
       {current, rotated, oldest},
       {"d", "c", "b", "a"},
       {true, true, false},
       true},
      {"empty texts between",
       3,
       {current, {"", true}, rotated},
       {"d", "c", "b"},
       {true, true, false},
       true},
  });
}

TEST(NewestLines, LinesAreViewsIntoTheTexts) {
  const std::string current = "c\nd\n";
  const std::string rotated = "a\nb\n";
  TNewestLines newest(10);
  ASSERT_TRUE(newest.Take(current, false));
  ASSERT_TRUE(newest.Take(rotated, true));
  ASSERT_EQ(newest.Lines().size(), 4u);
  // In "c\nd\n" the newest line, d, starts at offset 2 and c at offset 0. Equal text held in a
  // copy would fail here, so the strings must outlive the views.
  EXPECT_EQ(newest.Lines()[0].data(), current.data() + 2);
  EXPECT_EQ(newest.Lines()[1].data(), current.data());
  EXPECT_EQ(newest.Lines()[2].data(), rotated.data() + 2);
  EXPECT_EQ(newest.Lines()[3].data(), rotated.data());
}

}  // namespace
