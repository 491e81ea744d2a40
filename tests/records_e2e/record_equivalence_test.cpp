// The record collection against the plain computation of the same result over generated log
// trees: the rotated text read whole (oldest first) with the current text after it, cut into
// lines at line feeds, and the last lines up to the cap taken in reverse.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "hostkit.h"
#include "recordtree.h"
#include "teventlog.h"
#include "tlogrotate.h"

namespace {

using hvxkit::THostKit;
using hvxkit::TTempTree;
using NQORHVX20::ILogger;
using namespace recordtree;

const char* const kLogs[] = {"/var/log/messages", "/var/log/secure"};

// The lines of a text: the non-empty pieces that a line feed ends.
Strings CutLines(const std::string& text) {
  Strings lines;
  std::string::size_type start = 0;
  for (std::string::size_type feed; (feed = text.find('\n', start)) != std::string::npos;
       start = feed + 1) {
    if (feed > start) lines.push_back(text.substr(start, feed - start));
  }
  return lines;
}

// The message that a generated line gives: the tag after the program of a syslog line, the
// whole line otherwise.
std::string MessageOf(const std::string& line) {
  if (line.rfind("Dec", 0) != 0) return line;
  return line.substr(line.find(": ") + 2);
}

struct TExpected {
  Strings records;     // "LogName: Message"
  Strings truncation;  // messages at kTruncationSeverity
  Strings status;      // messages at Status
};

// The reference computation, through ReadRotatedLogData and CaptureFile on the same host.
TExpected Reference(uint64_t cap) {
  TExpected expected;
  TLogRotate rotate;
  const std::vector<sLogConf> confs =
      rotate.GetLogrotateConfigData(std::vector<std::string>(std::begin(kLogs), std::end(kLogs)));
  for (const std::string log : kLogs) {
    std::string text;
    const auto conf = std::find_if(confs.begin(), confs.end(),
                                   [&log](const sLogConf& c) { return c.logFile == log; });
    if (conf != confs.end()) text = rotate.ReadRotatedLogData(*conf);
    text += NQORHVX20::TOSSpecific::CaptureFile(log);
    if (text.empty()) {
      expected.status.push_back("Log File(s) may be empty: " + log);
      continue;
    }
    const Strings lines = CutLines(text);
    const std::size_t n = std::min<std::size_t>(lines.size(), cap);
    for (std::size_t i = 0; i < n; ++i) {
      expected.records.push_back(log + ": " + MessageOf(lines[lines.size() - 1 - i]));
    }
    if (lines.size() > cap) {
      expected.truncation.push_back(log + " Log collection truncated after " + std::to_string(n) +
                                    " entries");
    }
  }
  return expected;
}

// A random log text: unique lines of both shapes, empty lines between them now and then, and
// a final line feed or not.
std::string RandomText(std::mt19937& random, const std::string& name) {
  std::string text;
  const int lines = std::uniform_int_distribution<int>(0, 7)(random);
  for (int k = 1; k <= lines; ++k) {
    const std::string tag = name + "-" + std::to_string(k);
    if (random() % 6 == 0) {
      text += "  free " + tag + "\n";
    } else {
      text += Line(tag);
    }
    if (random() % 5 == 0) text += "\n";
  }
  if (!text.empty() && random() % 3 == 0) text.pop_back();
  return text;
}

// One generated tree: for each log a rotation block (count, compression, delaycompress),
// rotated files for some numbers (one past the count too), plain or compressed as the block
// implies, and the current file.
void WriteRandomTree(std::mt19937& random, const TTempTree& tree) {
  tree.Write("/etc/syslog.conf", "*.* /var/log/messages\nauth.* /var/log/secure\n");
  std::string logrotate = "rotate 2\n";
  for (const std::string log : kLogs) {
    const bool named = random() % 6 != 0;
    const int count = std::uniform_int_distribution<int>(0, 4)(random);
    const bool compress = random() % 2 == 0;
    const bool delay = compress && random() % 2 == 0;
    if (named) {
      logrotate += log + " {\n    rotate " + std::to_string(count) + "\n" +
                   (compress ? "    compress\n" : "") + (delay ? "    delaycompress\n" : "") +
                   "}\n";
    }
    for (int number = 1; number <= count + 1; ++number) {
      if (random() % 4 == 0) continue;
      const std::string name = log + "." + std::to_string(number);
      const std::string text = RandomText(random, name);
      // Now and then a file of the other form: a plain one where a compressed one is looked
      // for first, or a compressed one that a plain rotation never looks at.
      const bool odd = random() % 5 == 0;
      if ((compress && !(delay && number == 1)) != odd) {
        tree.WriteGzip(name + ".gz", text);
      } else {
        tree.Write(name, text);
      }
    }
    tree.Write(log, RandomText(random, log));
  }
  tree.Write("/etc/logrotate.conf", logrotate);
}

TEST(RecordEquivalenceTest, SameRecordsAsTheWholeTextCut) {
  const uint64_t caps[] = {1, 2, 3, 4, 5, 7, 10, 16, 1024};
  std::mt19937 random(20261222);
  for (int round = 0; round < 60; ++round) {
    const uint64_t cap = caps[random() % (sizeof caps / sizeof caps[0])];
    SCOPED_TRACE("round " + std::to_string(round) + ", cap " + std::to_string(cap));
    TTempTree tree;
    WriteRandomTree(random, tree);
    TCapVariable capVariable(std::to_string(cap));
    THostKit kit;
    kit.SetRoot(tree.Path());
    TEventLog collector(kit.Class(kRecordClass), kit.Provider());

    const TRecordList records = collector.GetLogInfo();
    const Strings truncation = kit.Messages(kTruncationSeverity);
    const Strings status = kit.Messages(ILogger::eStatus);
    const TExpected expected = Reference(cap);

    EXPECT_EQ(Described(records), expected.records);
    EXPECT_TRUE(NumbersRiseByOne(records));
    EXPECT_EQ(truncation, expected.truncation);
    EXPECT_EQ(status, expected.status);
  }
}

}  // namespace
