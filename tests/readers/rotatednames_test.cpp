// Where a log's numbered rotated files lie and what they are called (RotationNaming,
// RotatedFileName, RotationListing), and which directory entries stand for which rotation
// numbers (RotationNumbersListed).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "readers/names/rotatednames.h"

namespace {

using Numbers = std::vector<uint32_t>;
using Strings = std::vector<std::string>;

// An empty oldDir or extension stands for a log without that directive. The other fields, such as
// rotate and compress, keep the defaults of sLogConf, and the tests set them afterwards where they
// matter.
sLogConf Conf(const std::string& logFile, const std::string& oldDir = "",
              const std::string& extension = "") {
  sLogConf conf;
  conf.logFile = logFile;
  conf.oldDir = oldDir;
  conf.extension = extension;
  return conf;
}

// Each case goes through the whole chain: RotationNaming turns the record into base, stem and
// extension, RotatedFileName puts a number between stem and extension, and RotationListing splits
// the same naming into a directory to list and a name to match there.
TEST(RotationNaming, PlacesTheRotatedFilesAndNamesThem) {
  struct TCase {
    sLogConf conf;
    std::string base, stem, extension;
    std::string first;  // RotatedFileName(naming, 1)
    std::string directory, pathPrefix, name;
  };
  // The extension cases show when the ending is cut off. "app.log" with "log" gives the stem "app"
  // and ".log" after the number, so "app.1.log". "app.txt" does not end in ".log" and keeps its
  // full name, giving "app.txt.1". For ".log" the cut would leave an empty name, so nothing is cut
  // and the result is ".log.1".
  const TCase cases[] = {
      {Conf("/var/log/messages"), "/var/log/messages", "/var/log/messages", "",
       "/var/log/messages.1", "/var/log/", "/var/log/", "messages"},
      {Conf("/messages"), "/messages", "/messages", "", "/messages.1", "/", "/", "messages"},
      // A relative old directory lies beside the log; an absolute one stands as it is.
      {Conf("/var/log/messages", "old"), "/var/log/old/messages", "/var/log/old/messages", "",
       "/var/log/old/messages.1", "/var/log/old/", "/var/log/old/", "messages"},
      {Conf("/var/log/messages", "../archive"), "/var/log/../archive/messages",
       "/var/log/../archive/messages", "", "/var/log/../archive/messages.1", "/var/log/../archive/",
       "/var/log/../archive/", "messages"},
      {Conf("/var/log/messages", "/archive/logs"), "/archive/logs/messages",
       "/archive/logs/messages", "", "/archive/logs/messages.1", "/archive/logs/", "/archive/logs/",
       "messages"},
      // A log named without "/" is listed in the working directory, its old directory taken
      // as it stands.
      {Conf("messages"), "messages", "messages", "", "messages.1", ".", "", "messages"},
      {Conf("messages", "old"), "old/messages", "old/messages", "", "old/messages.1", "old/",
       "old/", "messages"},
      // The extension ending follows the number, in the old directory too.
      {Conf("/var/log/app.log", "", "log"), "/var/log/app.log", "/var/log/app", ".log",
       "/var/log/app.1.log", "/var/log/", "/var/log/", "app"},
      {Conf("/var/log/app.log", "/archive", "log"), "/archive/app.log", "/archive/app", ".log",
       "/archive/app.1.log", "/archive/", "/archive/", "app"},
      {Conf("/var/log/app.txt", "", "log"), "/var/log/app.txt", "/var/log/app.txt", "",
       "/var/log/app.txt.1", "/var/log/", "/var/log/", "app.txt"},
      {Conf("/var/log/.log", "", "log"), "/var/log/.log", "/var/log/.log", "", "/var/log/.log.1",
       "/var/log/", "/var/log/", ".log"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.conf.logFile + " olddir '" + c.conf.oldDir + "' extension '" + c.conf.extension +
                 "'");
    const sRotationNaming naming = RotationNaming(c.conf);
    EXPECT_EQ(naming.base, c.base);
    EXPECT_EQ(naming.stem, c.stem);
    EXPECT_EQ(naming.extension, c.extension);
    EXPECT_EQ(RotatedFileName(naming, 1), c.first);
    // The directory and the path prefix differ only for a log named without a slash: the directory
    // is then "." while the prefix stays empty, so that a path put together from prefix and entry
    // has the same spelling as "messages.1".
    const sRotationListing listing = RotationListing(naming);
    EXPECT_EQ(listing.directory, c.directory);
    EXPECT_EQ(listing.pathPrefix, c.pathPrefix);
    EXPECT_EQ(listing.name, c.name);
    EXPECT_EQ(listing.extension, c.extension);
  }
}

// Two digits and the largest uint32_t value show that the number is written in full, unpadded and
// without grouping, in front of the extension.
TEST(RotationNaming, NumbersAreWrittenInDecimal) {
  const sRotationNaming naming = RotationNaming(Conf("/var/log/app.log", "", "log"));
  EXPECT_EQ(RotatedFileName(naming, 10), "/var/log/app.10.log");
  EXPECT_EQ(RotatedFileName(naming, 4294967295u), "/var/log/app.4294967295.log");
}

struct TListedCase {
  std::string what;
  Strings entries;
  Numbers numbers;
};

// The listing is derived from conf again on each call, so a test may change conf between calls.
// Each case supplies its directory entries as plain names, and no file has to exist.
void ExpectListed(const sLogConf& conf, const std::vector<TListedCase>& cases) {
  const sRotationListing listing = RotationListing(RotationNaming(conf));
  for (const TListedCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RotationNumbersListed(c.entries, conf, listing), c.numbers);
  }
}

// The rotate count is an inclusive limit: with 12, "messages.12" counts and "messages.13" does
// not. The result is sorted by number and holds no duplicates, whatever the order of the entries.
TEST(RotationNumbersListed, TakesNumberedEntriesUpToTheRotateCount) {
  sLogConf conf = Conf("/var/log/messages");
  conf.rotate = 12;
  ExpectListed(
      conf,
      {
          {"ascending whatever the listing order",
           {"messages.3", "messages", "messages.12", "messages.1"},
           {1, 3, 12}},
          {"above the rotate count", {"messages.12", "messages.13", "messages.99"}, {12}},
          {"leading zeros and zero", {"messages.01", "messages.007", "messages.0"}, {}},
          {"beyond 32 bits", {"messages.4294967296", "messages.99999999999"}, {}},
          {"other names",
           {"messages", "messages.", "xmessages.1", "message.1", "messages-1", "messages.log.1"},
           {}},
          {"wrong suffix",
           {"messages.1x", "messages.2.", "messages.3.gz", "messages.4.old", "messages.5 "},
           {}},
          {"listed twice", {"messages.2", "messages.2", "messages.1"}, {1, 2}},
      });
  // Numbers start at 1, so a count of 0 leaves none to accept.
  conf.rotate = 0;
  ExpectListed(conf, {{"rotate 0", {"messages.1"}, {}}});
}

TEST(RotationNumbersListed, CompressedEntriesCountOnlyWhenCompressing) {
  sLogConf conf = Conf("/var/log/messages");
  conf.rotate = 9;
  // The same six entries are read under three settings, so a differing result comes from the
  // setting alone. Numbers 1 to 5 all lie below the rotate count of 9, which therefore excludes
  // nothing here. "messages.4.gz.1" and "messages.5.gzx" must not match in any of them.
  const Strings entries = {"messages.1",      "messages.2.gz",  "messages.3.bz2",
                           "messages.4.gz.1", "messages.5.gzx", "messages.1.gz"};
  ExpectListed(conf, {{"compress off", entries, {1}}});
  conf.compress = true;
  ExpectListed(conf, {{"compress on: plain and compressed, each number once", entries, {1, 2}}});
  // With "bz2", given without its dot, number 3 comes in and number 2 drops out, because
  // "messages.2.gz" no longer has the right ending. Number 1 stays through the plain "messages.1".
  conf.compressExt = "bz2";
  ExpectListed(conf, {{"another compression extension", entries, {1, 3}}});
}

}  // namespace
