// Rotations made by the real logrotate, not named by hand: a log is written and rotated a few
// times by /usr/sbin/logrotate (its own state file, a configuration naming only the test's
// tree), numbered or dated, compressed or not, in an old directory or beside the log, and
// hvxhost must then give back every line ever written, newest first, each once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostkit.h"
#include "suitehelpers.h"

namespace {

using Strings = std::vector<std::string>;

const char kLogrotate[] = "/usr/sbin/logrotate";

struct TRotationCase {
  std::string name;
  std::string log;         // the log's path below the tree
  std::string directives;  // the block's directives, for logrotate and the collector alike
  bool bySecond;           // the names are dated to the second: rounds must be a second apart
};

void Append(const hvxkit::TTempTree& tree, const std::string& log, const Strings& lines) {
  std::ofstream out(tree.Abs(log), std::ios::app);
  for (const std::string& line : lines) out << line << '\n';
}

TEST(RealRotation, EveryLineThatLogrotateKeptComesBackOnce) {
  if (access(kLogrotate, X_OK) != 0) GTEST_SKIP() << kLogrotate << " is missing (logrotate)";
  const TRotationCase cases[] = {
      {"numbered, compressed, the newest plain", "/var/log/app.log",
       "    rotate 10\n    compress\n    delaycompress\n", false},
      {"dated to the second, compressed", "/var/log/app.log",
       "    rotate 10\n    dateext\n    dateformat -%Y%m%d-%s\n    compress\n", true},
      {"dated, the extension after the date, the newest plain", "/var/log/app.log",
       "    rotate 10\n    dateext\n    dateformat -%Y%m%d-%s\n    extension .log\n"
       "    compress\n    delaycompress\n",
       true},
      {"dated in an old directory", "/var/log/app.log",
       "    rotate 10\n    olddir old\n    dateext\n    dateformat -%s\n", true},
  };
  for (const TRotationCase& c : cases) {
    SCOPED_TRACE(c.name);
    hvxkit::TTempTree tree;
    tree.MakeDir("/var/log/old");
    // logrotate works on the tree's real paths; the collector reads the same block below its
    // root.
    tree.Write("/rotate.conf", tree.Abs(c.log) + " {\n" + c.directives + "}\n");
    tree.Write("/etc/logrotate.conf", c.log + " {\n" + c.directives + "}\n");
    tree.Write("/etc/syslog.conf", "*.* " + c.log + "\n");
    Strings written;
    for (int round = 1; round <= 4; ++round) {
      Strings lines;
      for (int n = 1; n <= 2; ++n) {
        lines.push_back("Jan  5 10:0" + std::to_string(round) + ":0" + std::to_string(n) +
                        " host app: round " + std::to_string(round) + " line " + std::to_string(n));
      }
      Append(tree, c.log, lines);
      written.insert(written.end(), lines.begin(), lines.end());
      if (round == 4) break;  // the last round stays in the current file
      if (c.bySecond && round > 1) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
      const hvxkit::TRunResult run = hvxkit::Run(
          kLogrotate, {"-f", "-s", tree.Abs("/logrotate.state"), tree.Abs("/rotate.conf")});
      ASSERT_EQ(run.exitCode, 0) << run.err;
    }

    // logrotate did rotate: the current file holds the last round alone.
    std::ifstream current(tree.Abs(c.log));
    const std::string currentText((std::istreambuf_iterator<char>(current)),
                                  std::istreambuf_iterator<char>());
    ASSERT_EQ(currentText, written[6] + "\n" + written[7] + "\n");

    const hvxkit::TRunResult host =
        hvxkit::RunHost({"--root", tree.Path(), "--format", "json", hvxkit::kRecordClass},
                        {{"HVX_EVENTLOG_MAX", "100"}, {"TZ", "UTC"}});
    ASSERT_EQ(host.exitCode, 0) << host.err;
    Strings messages;
    for (const std::string& line : hvxkit::SplitLines(host.out)) {
      messages.push_back(nlohmann::json::parse(line).at("properties").at("Message"));
    }
    Strings expected;
    for (auto line = written.rbegin(); line != written.rend(); ++line) {
      expected.push_back(line->substr(line->find("round ")));
    }
    EXPECT_EQ(messages, expected) << "rotated files: "
                                  << hvxkit::Run("ls", {"-R", tree.Abs("/var/log")}).out;
  }
}

}  // namespace
