// The hand-written syslog line and time-stamp scanners against Boost.Regex, plus the small pure
// helpers of record parsing (month table, 32-bit conversion, first-token split, year choice).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "readers/lines/syslogline.h"
#include "readers/lines/syslogstamp.h"
#include "readers/textscan.h"
#include "regexoracles.h"

namespace {

const boost::regex& LineRegex() { return regexoracle::Compiled(kSyslogLinePattern); }
const boost::regex& StampRegex() { return regexoracle::Compiled(kSyslogStampPattern); }

// Bytes outside printable ASCII become \xNN, so a failing input can be read and typed in again
// from the test log. The backslash is escaped too, as \x5c; otherwise a literal backslash in the
// input would look like the start of an escape.
std::string Printable(const std::string& text) {
  std::string out;
  // The unsigned type matters: where char is signed, the byte 0xc3 would reach the %02x below as a
  // negative int and print as ffffffc3, cut off by the buffer.
  for (const unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

// Turns a Boost group into a view of the same bytes without copying. The group must come from a
// match over this very string, because its offset is measured from text.begin(), and the view is
// valid as long as text is.
std::string_view View(const std::string& text, const boost::ssub_match& group) {
  return std::string_view(text.data() + (group.first - text.begin()),
                          static_cast<size_t>(group.length()));
}

// Both flags hold what the hand-written scanners returned, not what Boost did; the generated-lines
// test counts them to see how often each outcome occurred.
struct TOutcome {
  bool lineMatched = false;
  bool stampMatched = false;
  std::string why;  // empty when the scanners agree with Boost
};

// Runs both scanners and Boost on one text and says where they differ.
TOutcome Compare(const std::string& text) {
  TOutcome outcome;
  boost::smatch m;
  const bool regexLine = boost::regex_match(text, m, LineRegex());
  sSyslogLine line;
  // When just one side matches there are no groups to compare, so the difference in the match
  // itself is reported. When neither matches, they agree and nothing is added.
  outcome.lineMatched = MatchSyslogLine(text, &line);
  if (regexLine != outcome.lineMatched) {
    outcome.why += "line match differs (regex " + std::to_string(regexLine ? 1 : 0) + ") ";
  } else if (regexLine) {
    // The order must follow capture groups 1 to 4 of the line expression. Group 0 in Boost is the
    // whole match, hence got[g - 1] against m[g].
    const std::string_view got[] = {line.timestamp, line.source, line.colons, line.message};
    for (int g = 1; g <= 4; ++g)
      if (View(text, m[g]) != got[g - 1])
        outcome.why += "line group " + std::to_string(g) + ": '" + Printable(m[g].str()) +
                       "' vs '" + Printable(std::string(got[g - 1])) + "' ";
  }
  // This match overwrites m, so the line groups have to be compared before it.
  const bool regexStamp = boost::regex_match(text, m, StampRegex());
  sSyslogStamp stamp;
  outcome.stampMatched = MatchSyslogStamp(text, &stamp);
  if (regexStamp != outcome.stampMatched) {
    outcome.why += "stamp match differs (regex " + std::to_string(regexStamp ? 1 : 0) + ")";
  } else if (regexStamp) {
    const std::string_view got[] = {stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second};
    for (int g = 1; g <= 5; ++g)
      if (View(text, m[g]) != got[g - 1]) outcome.why += "stamp group " + std::to_string(g) + " ";
  }
  return outcome;
}

std::string Disagreement(const std::string& text) { return Compare(text).why; }

// Generates lines from a seed: realistic syslog lines with varied spacing and numbers, stamps
// alone, their prefixes, and both with hostile bytes inserted, replaced or removed. Its own
// small generator (xorshift64*) gives the same sequence everywhere and stays fast unoptimised.
class TLineGenerator {
 public:
  // Adding 1 makes seed 0 start from state 1. A state of 0 would stay 0 through all the shifts in
  // Pick, and every draw would be 0.
  explicit TLineGenerator(uint64_t seed) : m_state(seed * 2685821657736338717ull + 1) {}

  // Returns a reference to the one buffer that the next call overwrites, so a caller that wants to
  // keep a text must copy it. Of eight texts, on average one is a bare stamp, one is up to 23
  // hostile bytes and six are full lines. Every draw advances the same state, so adding, removing
  // or reordering a Pick changes the texts that follow for a given seed.
  const std::string& Next() {
    m_text.clear();
    switch (Pick(8)) {
      case 0:
        Stamp();
        break;
      case 1:
        Hostile(Pick(24));
        break;
      default:
        Line();
        break;
    }
    // A quarter of the texts are cut to a random prefix. The + 1 lets the length run from 0 up to
    // the full size, so resize does not lengthen the text.
    if (Pick(4) == 0) m_text.resize(Pick(static_cast<uint32_t>(m_text.size()) + 1));
    for (uint32_t k = Pick(3) == 0 ? 1 + Pick(4) : 0; k > 0; --k) Mutate();
    return m_text;
  }

 private:
  // Draws a number from 0 to n - 1, taken from the high half of the product. For n == 0 it returns
  // 0 instead of dividing by zero, but the state has still moved on.
  uint32_t Pick(uint32_t n) {
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    const uint32_t r = static_cast<uint32_t>((m_state * 2685821657736338717ull) >> 32);
    return n == 0 ? 0 : r % n;
  }
  template <size_t N>
  char From(const char (&set)[N]) {
    // N counts the literal's terminating NUL, so N - 1 keeps it out of the draw: for "ab" N is 3
    // and the index is 0 or 1.
    return set[Pick(N - 1)];
  }
  void Add(char c) { m_text.push_back(c); }

  char HostileByte() {
    switch (Pick(6)) {
      case 0:
        return static_cast<char>(0x80 + Pick(128));
      case 1:
        return '\0';
      case 2:
        return static_cast<char>(Pick(256));
      default:
        // Half of the hostile bytes come from this set, which holds what the expressions react to:
        // white space, colons, digits and letters. The colon is listed twice to double its chance.
        return From(" \t\r\v\f\n::09aZ");
    }
  }
  void Hostile(uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) Add(HostileByte());
  }
  void Blanks(uint32_t atMost) {
    for (uint32_t i = Pick(atMost + 1); i > 0; --i) Add(Pick(4) == 0 ? From("\t\r\v\f\n") : ' ');
  }
  void Digits(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) Add(static_cast<char>('0' + Pick(10)));
  }
  void Word(uint32_t atMost) {
    for (uint32_t i = 1 + Pick(atMost); i > 0; --i)
      Add(From("abcdefghijklmnopqrstuvwxyzABCXYZ0123456789-_.[]/"));
  }

  void Stamp() {
    // After the twelve real months come names with the wrong case, the wrong length, a digit or
    // non-ASCII bytes. "Foo" has the right shape but names no month.
    static const char* kMonths[] = {"Jan", "Feb", "Mar",  "Apr", "May",      "Jun", "Jul",
                                    "Aug", "Sep", "Oct",  "Nov", "Dec",      "jan", "MAR",
                                    "Foo", "Ja",  "Janu", "J4n", "\xc3\xa9t"};
    Blanks(2);
    m_text += kMonths[Pick(sizeof kMonths / sizeof kMonths[0])];
    if (Pick(8) != 0) Add(' ');
    Blanks(2);
    // One stamp in ten gets 0 to 11 day digits, so a missing day and numbers too large for 32 bits
    // both turn up; the others get one or two.
    Digits(Pick(10) == 0 ? Pick(12) : 1 + Pick(2));
    // The number of blanks before the hour decides a match: "Jan  5  14:03:27" with two is
    // refused. So nine in ten get exactly one, and the rest get zero to two.
    if (Pick(10) == 0)
      Blanks(2);
    else
      Add(Pick(6) == 0 ? From("\t\r\v\f\n") : ' ');
    Digits(Pick(10) == 0 ? 1 : 2);
    Add(':');
    Digits(2);
    if (Pick(20) != 0) Add(':');
    // With a third digit, as in "14:03:271", the line expression ends the stamp after "27" and
    // gives the "1" to the source field.
    Digits(Pick(10) == 0 ? 3 : 2);
  }

  void Line() {
    Stamp();
    Blanks(2);
    Word(8);
    switch (Pick(6)) {
      case 0:
        break;
      case 1:
        Blanks(2);
        Word(8);
        Add('[');
        Digits(1 + Pick(5));
        Add(']');
        break;
      default:
        Add(' ');
        Word(10);
        break;
    }
    Blanks(1);
    m_text.append(Pick(4), ':');
    Blanks(2);
    for (uint32_t i = Pick(5); i > 0; --i) {
      Word(8);
      if (Pick(3) == 0) Add(':');
      Add(' ');
    }
    Blanks(2);
  }

  void Mutate() {
    // The position may equal the size, which also covers an empty text. An insertion there
    // appends, while replacing and removing need an existing byte and check for it.
    const uint32_t at = Pick(static_cast<uint32_t>(m_text.size()) + 1);
    switch (Pick(3)) {
      case 0:
        m_text.insert(m_text.begin() + at, HostileByte());
        break;
      case 1:
        if (at < m_text.size()) m_text[at] = HostileByte();
        break;
      default:
        if (at < m_text.size()) m_text.erase(at, 1);
        break;
    }
  }

  uint64_t m_state;
  std::string m_text;
};

// Lines whose groups the backtracking of the line expression decides; all are also run
// through the differential check.
struct TLineCase {
  std::string input;
  bool matches;
  std::string timestamp, source, colons, message;
};

// Inputs holding a NUL are built with an explicit length, since a plain literal would end at the
// first NUL. For the one below that is 15 for the stamp, 1 blank, 7 for the source, 2 for ": " and
// 4 for the message, 29 in all. Change the length together with the text.
const std::vector<TLineCase> kLineCases = {
    {"Jan  5 14:03:27 myhost kernel: eth0: link up", true, "Jan  5 14:03:27", "myhost kernel", ":",
     "eth0: link up"},
    {"  \tJan  5 14:03:27   host app::   msg  ", true, "Jan  5 14:03:27", "host app",
     "::", "msg  "},
    // No white space after the stamp: the source field starts at once.
    {"Jan  5 14:03:27myhost app: x", true, "Jan  5 14:03:27", "myhost app", ":", "x"},
    // A colon right after the blanks: the last blank becomes the source field.
    {"Jan  5 14:03:27   : x", true, "Jan  5 14:03:27", " ", ":", "x"},
    {"Jan  5 14:03:27 \t:x", true, "Jan  5 14:03:27", "\t", ":", "x"},
    {"Jan  5 14:03:27 ", true, "Jan  5 14:03:27", " ", "", ""},
    {"Jan  5 14:03:27\r", true, "Jan  5 14:03:27", "\r", "", ""},
    {"Jan  5 14:03:27", false, "", "", "", ""},
    {"Jan  5 14:03:27:x", false, "", "", "", ""},
    // Digits after the seconds belong to the source field.
    {"Jan  5 14:03:271 host: x", true, "Jan  5 14:03:27", "1 host", ":", "x"},
    // The source field takes line breaks and NUL; the message takes any byte.
    {std::string("Jan  5 14:03:27 ho\nst\0x: a\nb\0", 29), true, "Jan  5 14:03:27",
     std::string("ho\nst\0x", 7), ":", std::string("a\nb\0", 4)},
    {"Jan 5 14:03:27 host:", true, "Jan 5 14:03:27", "host", ":", ""},
    {"Jan  5  14:03:27 host: x", false, "", "", "", ""},
    {"Jan  5 4:03:27 host: x", false, "", "", "", ""},
    {"Ja  5 14:03:27 host: x", false, "", "", "", ""},
    {"\xc3\xa9tJan 5 14:03:27 host: x", false, "", "", "", ""},
    {"2024-01-05T14:03:27+01:00 myhost app: x", false, "", "", "", ""},
    {"", false, "", "", "", ""},
    {"    ", false, "", "", "", ""},
};

TEST(SyslogScanTest, LineGroupsFollowPerlBacktracking) {
  for (const auto& c : kLineCases) {
    SCOPED_TRACE(Printable(c.input));
    sSyslogLine g;
    ASSERT_EQ(MatchSyslogLine(c.input, &g), c.matches);
    if (!c.matches) continue;
    EXPECT_EQ(g.timestamp, c.timestamp);
    EXPECT_EQ(g.source, c.source);
    EXPECT_EQ(g.colons, c.colons);
    EXPECT_EQ(g.message, c.message);
    EXPECT_EQ(Disagreement(c.input), "");
  }
}

// The listed stamps state no expected result; they only require the scanner and Boost to agree.
// The stamp after the loop pins down the actual fields.
TEST(SyslogScanTest, StampScannerAgreesWithRegexOnEdgeCases) {
  const std::vector<std::string> stamps = {"Mar 15 23:59:59",
                                           "  Mar  1 10:00:00",
                                           "Mar  1 10:00:00 ",
                                           "Mar  1  10:00:00",
                                           "Mar  1 9:00:00",
                                           "mar  1 10:00:00",
                                           "Jan\t\n65537 00:00:00",
                                           "Jan 4294967296 10:00:00",
                                           "Jan 1\n10:00:00",
                                           "Jan1 10:00:00",
                                           "Jan 1 10:00:0",
                                           "Jan 1 10:00:000",
                                           "Jan 1 10-00:00",
                                           std::string("Jan 1 10:00:0\0", 14),
                                           "",
                                           "Jan"};
  for (const auto& s : stamps) {
    SCOPED_TRACE(Printable(s));
    EXPECT_EQ(Disagreement(s), "");
  }
  sSyslogStamp g;
  ASSERT_TRUE(MatchSyslogStamp("\t Jan\t\n0065537 01:02:03", &g));
  EXPECT_EQ(g.month, "Jan");
  // The scanner hands the day over as written, with its leading zeros and whatever its size;
  // turning it into a number is a later step.
  EXPECT_EQ(g.day, "0065537");
  EXPECT_EQ(g.hour, "01");
  EXPECT_EQ(g.minute, "02");
  EXPECT_EQ(g.second, "03");
}

TEST(SyslogScanTest, ScannersAgreeWithRegexOnGeneratedLines) {
  // The fixed seed makes a failure repeatable: the same text comes up at the same iteration on
  // each run.
  TLineGenerator generator(20240315);
  int lineMatches = 0, stampMatches = 0;
  for (int i = 0; i < 200000; ++i) {
    const std::string& text = generator.Next();
    const TOutcome outcome = Compare(text);
    ASSERT_EQ(outcome.why, "") << "input: '" << Printable(text) << "'";
    lineMatches += outcome.lineMatched ? 1 : 0;
    stampMatches += outcome.stampMatched ? 1 : 0;
  }
  // The generator must reach both outcomes of both expressions often.
  EXPECT_GT(lineMatches, 40000);
  // The upper bound guarantees that more than 40000 of the 200000 lines do not match.
  EXPECT_LT(lineMatches, 160000);
  // The floor is far lower here because a stamp followed by a tail does not match. About one text
  // in eight, some 25000, is built as a bare stamp, and cuts, mutations and odd fields spoil many
  // of those.
  EXPECT_GT(stampMatches, 5000);
}

TEST(SyslogScanTest, MonthTableIsExactAndCaseSensitive) {
  const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The index runs from 0 and the month from 1; the result 0 is left to mean that the name is no
  // month.
  for (uint16_t m = 0; m < 12; ++m) EXPECT_EQ(SyslogMonth(names[m]), m + 1) << names[m];
  for (const char* bad : {"jan", "JAN", "Foo", "Janu", "Ja", "", "an"})
    EXPECT_EQ(SyslogMonth(bad), 0) << bad;
  // The view is four bytes long. A comparison that stopped at the NUL would wrongly take it for
  // "Jan".
  EXPECT_EQ(SyslogMonth(std::string_view("Jan\0", 4)), 0);
}

// Overflow depends on the value and not on the number of digits: twenty digits with leading zeros
// still give 4294967295, while 4294967296 fails. An empty text, a sign, a blank or a trailing
// letter fails as well.
TEST(SyslogScanTest, DecimalConversionFailsOnlyBeyond32Bits) {
  struct TCase {
    std::string digits;
    bool ok;
    uint32_t value;
  };
  const TCase cases[] = {
      {"0", true, 0},
      {"007", true, 7},
      {"4294967295", true, 4294967295u},
      {"00000000004294967295", true, 4294967295u},
      {"4294967296", false, 0},
      {"99999999999999999999999", false, 0},
      {"", false, 0},
      {"12a", false, 0},
      {"-1", false, 0},
      {" 1", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    // The start value differs from every expected one, so a call that reported success without
    // writing would be noticed. After a failure the value is not checked.
    uint32_t value = 12345;
    EXPECT_EQ(textscan::ToUint32(c.digits, &value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// Leading separators are skipped and exactly one is dropped after the token, so "a  b" leaves "
// b". A token with no separator behind it does not count: "a" gives two empty strings, and so does
// "a\tb", because a tab is not the separator here.
TEST(SyslogScanTest, FirstBlankTokenSplit) {
  struct TCase {
    std::string text, token, rest;
  };
  const TCase cases[] = {
      {"a b c", "a", "b c"}, {"a  b", "a", " b"}, {"  a b", "a", "b"},
      {"a ", "a", ""},       {"a", "", ""},       {"", "", ""},
      {" ", "", ""},         {"a\tb", "", ""},    {"myhost cron ", "myhost", "cron "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    const textscan::sFirstToken split = textscan::SplitFirstToken(c.text, " ");
    EXPECT_EQ(split.token, c.token);
    EXPECT_EQ(split.rest, c.rest);
  }
}

// Month and day are compared with today as a pair: on 15 March 2024, 3/16 falls in 2023 and 3/15
// in 2024. The day is not checked for range, so 2/65535 is still in 2024, as February comes before
// March.
TEST(SyslogScanTest, YearIsThisYearUpToTodayAndLastYearAfter) {
  struct TCase {
    uint16_t todayMonth, todayDay, month, day, year;
  };
  const TCase cases[] = {
      {3, 15, 3, 15, 2024},  {3, 15, 3, 16, 2023},    {3, 15, 1, 1, 2024},
      {3, 15, 12, 31, 2023}, {3, 15, 2, 65535, 2024}, {3, 15, 3, 0, 2024},
      {1, 1, 1, 1, 2024},    {1, 1, 12, 31, 2023},    {12, 31, 12, 31, 2024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day) + " today " +
                 std::to_string(c.todayMonth) + "/" + std::to_string(c.todayDay));
    TSyslogClock clock;
    clock.SetToday(2024, c.todayMonth, c.todayDay, 60);
    EXPECT_EQ(clock.InferYear(c.month, c.day), c.year);
  }
}

// Which failure a stamp reports does not depend on the zone; the fields do not either.
TEST(SyslogScanTest, StampResultsAndFields) {
  TSyslogClock clock;
  clock.SetToday(2024, 3, 15, 60);
  sSyslogDate date;
  // This stamp has two faults, an unknown month and a day beyond 32 bits, and the failed
  // conversion is the one reported. The next stamp has a day that converts, so its month is
  // reported.
  EXPECT_EQ(ParseSyslogStamp("Foo 4294967296 10:00:00", clock, &date),
            EStampResult::eConversionFailed);
  EXPECT_EQ(ParseSyslogStamp("Foo  1 10:00:00", clock, &date), EStampResult::eUnknownMonth);
  EXPECT_EQ(ParseSyslogStamp("Mar  1 10:00:00 ", clock, &date), EStampResult::eNoMatch);
  // The shape is all that has to fit: hour 24, minute 61 and second 99 come back unchanged. The
  // day 65566 converts to 32 bits but keeps just its low 16 bits, 65566 - 65536 = 30.
  ASSERT_EQ(ParseSyslogStamp(" Feb 65566 24:61:99", clock, &date), EStampResult::eParsed);
  EXPECT_EQ(date.year, 2024);
  EXPECT_EQ(date.month, 2);
  EXPECT_EQ(date.day, 30u);
  EXPECT_EQ(date.hour, 24);
  EXPECT_EQ(date.minute, 61);
  EXPECT_EQ(date.second, 99);
  // Fields that name no local time keep the current offset.
  EXPECT_EQ(date.utcOffset, 60);
}

}  // namespace
