// The readers of rotated files' names: the numbered entries under an extension ending, and the
// dated scheme's entries and their order. (Where the numbered files lie and what they are
// called is the readers' own table test.)
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "readers/names/dateext.h"
#include "readers/names/rotatednames.h"

namespace {

TEST(RotatedNames, ListsTheNumbersOfTheExtensionScheme) {
  sLogConf conf;
  conf.logFile = "/var/log/app.foo";
  conf.extension = "foo";
  conf.compress = true;
  conf.rotate = 10;
  const std::vector<std::string> entries = {"app.1.foo",  "app.2.foo.gz",  "app.foo.3.gz",
                                            "app.4",      "app.5.foo.bz2", "app.11.foo.gz",
                                            "app.6.foox", "app.7.foo"};
  const sRotationListing listing = RotationListing(RotationNaming(conf));
  EXPECT_EQ(RotationNumbersListed(entries, conf, listing), (std::vector<uint32_t>{1, 2, 7}));
}

TEST(DatedNames, TheDefaultFormatFollowsThePeriod) {
  sLogConf conf;
  EXPECT_EQ(DateSuffixFormat(conf), "-%Y%m%d");
  conf.hourly = true;
  EXPECT_EQ(DateSuffixFormat(conf), "-%Y%m%d%H");
  conf.dateFormat = ".%s";
  EXPECT_EQ(DateSuffixFormat(conf), ".%s");
}

// "entry" or "entry+" (compressed) for each rotation, newest first, blank-separated.
std::string Found(const std::vector<std::string>& entries, const std::string& name,
                  const std::string& extension, const std::string& format) {
  std::string out;
  for (const sDatedRotation& r : DatedRotations(entries, name, extension, "gz", format)) {
    if (!out.empty()) out += ' ';
    out += r.entry + (r.compressed ? "+" : "");
  }
  return out;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

struct TDatedCase {
  std::string entries;  // blank-separated
  std::string name;
  std::string extension;
  std::string format;
  std::string found;
};

TEST(DatedNames, FindsTheDatedEntriesNewestFirst) {
  const TDatedCase cases[] = {
      {"messages-20261213 messages-20261220.gz messages-20251231 messages", "messages", "",
       "-%Y%m%d", "messages-20261220.gz+ messages-20261213 messages-20251231"},
      // The time orders them, not the name.
      {"m-01012027 m-31122026 m-15062026", "m", "", "-%d%m%Y", "m-01012027 m-31122026 m-15062026"},
      {"m.999 m.1766000000 m.0001000", "m", "", ".%s", "m.1766000000 m.0001000 m.999"},
      {"m-2026-w09 m-2026-w51 m-2025-w52", "m", "", "-%Y-w%V", "m-2026-w51 m-2026-w09 m-2025-w52"},
      {"m-2026122009 m-2026122010 m-2026121923", "m", "", "-%Y%m%d%H",
       "m-2026122010 m-2026122009 m-2026121923"},
      {"m_2026-12-20_10-30-05 m_2026-12-20_10-30-04", "m", "", "_%Y-%m-%d_%H-%M-%S",
       "m_2026-12-20_10-30-05 m_2026-12-20_10-30-04"},
      {"m-20261220-1766188800 m-20261220-1766102400", "m", "", "-%Y%m%d-%s",
       "m-20261220-1766188800 m-20261220-1766102400"},
      // Entries of one time come in name order.
      {"m-2026.gz m-2026", "m", "", "-%Y", "m-2026 m-2026.gz+"},
      // The extension ending follows the suffix, before the compression extension.
      {"app-20261220.log.gz app-20261213.log app.log-20261227 app-20261206.gz", "app", ".log",
       "-%Y%m%d", "app-20261220.log.gz+ app-20261213.log"},
      // No match: wrong widths, other characters, another log's name, a literal that differs.
      {"m-2026122 m-202612200 m-2026122x m-2026-12-20 mm-20261220 m-20261220.bz2 m.20261220", "m",
       "", "-%Y%m%d", ""},
      {"m.%Y m.2026 m.123456789012345678901", "m", "", ".%s", "m.2026"},
      {"m-%Q m-x", "m", "", "-%Q", "m-%Q"},
      {"m-100%", "m", "", "-%Y%", ""},
      {"m-2026%", "m", "", "-%Y%", "m-2026%"},
  };
  for (const TDatedCase& c : cases) {
    SCOPED_TRACE(c.entries + " / " + c.format);
    EXPECT_EQ(Found(Words(c.entries), c.name, c.extension, c.format), c.found);
  }
}

}  // namespace
