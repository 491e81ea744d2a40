// The logrotate snippets that Debian's packages ship, rotated by the real logrotate. The
// packages' files come from fetch-shipped (Debian's archive, unpacked, never installed). Every
// log that a snippet names (a name for each glob) is written and rotated three times by
// /usr/sbin/logrotate on a copy of the snippets whose paths lie in the test's tree and whose
// scripts, mail and owners are left out; hvxhost, reading the shipped files unchanged below its
// root, must give back every line that logrotate kept, newest first, each once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostkit.h"
#include "suitehelpers.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

const char kLogrotate[] = "/usr/sbin/logrotate";
// fetch-shipped's exit status when the packages cannot be had on this machine.
constexpr int kUnavailable = 3;

// Packages of Debian 12 that ship a snippet in /etc/logrotate.d, logrotate itself (the main
// file, btmp and wtmp) among them. The two syslog daemons name the same logs, so a system has
// one of them.
const Strings kPackages = {"logrotate",
                           "apt",
                           "dpkg",
                           "aptitude",
                           "nginx-common",
                           "apache2",
                           "exim4-base",
                           "unattended-upgrades",
                           "ufw",
                           "fail2ban",
                           "cups-daemon",
                           "samba",
                           "postgresql-common",
                           "mariadb-server",
                           "chrony",
                           "ppp",
                           "speech-dispatcher",
                           "rsyslog",
                           "syslog-ng-core"};
// The snippets of the two syslog daemons.
const std::set<std::string> kSyslogSnippets = {"rsyslog", "syslog-ng"};

// The words of a line, split at blanks.
Strings Words(const std::string& line) {
  std::istringstream in(line);
  Strings words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool StartsScript(const std::string& word) {
  return word == "postrotate" || word == "prerotate" || word == "firstaction" ||
         word == "lastaction" || word == "preremove";
}

// A shipped snippet read for this test: the text that logrotate gets here, and the logs that
// its block headers name.
struct TSnippet {
  // The paths of the block headers, and of olddir, below the tree; no scripts (they would act
  // on this machine's services), no mail, no owners (the packages' users need not exist
  // here). The directives that name and compress the rotated files stay as shipped.
  std::string forThisMachine;
  // A glob's `*` made "app" and `?` "x".
  Strings logs;
};

TSnippet ReadSnippet(const std::string& shipped, const std::string& root) {
  std::istringstream in(shipped);
  TSnippet snippet;
  bool inScript = false;
  int depth = 0;
  for (std::string line; std::getline(in, line);) {
    const Strings words = Words(line);
    const std::string first = words.empty() ? "" : words[0];
    if (inScript) {
      inScript = first != "endscript";
      continue;
    }
    if (StartsScript(first)) {
      inScript = true;
      continue;
    }
    if (first == "su" || first.rfind("mail", 0) == 0 || first == "nomail") continue;
    if (first == "create") {
      snippet.forThisMachine += "create\n";
      continue;
    }
    if (first == "olddir" && words.size() > 1 && words[1][0] == '/') {
      snippet.forThisMachine += "olddir " + root + words[1] + "\n";
      continue;
    }
    const bool comment = !first.empty() && first[0] == '#';
    for (const std::string& word : words) {
      const bool path = depth == 0 && !comment && (word[0] == '/' || word.rfind("\"/", 0) == 0);
      if (path) {
        std::string log = word;
        log.erase(std::remove(log.begin(), log.end(), '"'), log.end());
        snippet.forThisMachine += root + log + " ";
        std::replace(log.begin(), log.end(), '?', 'x');
        for (std::size_t star; (star = log.find('*')) != std::string::npos;) {
          log.replace(star, 1, "app");
        }
        snippet.logs.push_back(log);
      } else {
        snippet.forThisMachine += word + " ";
      }
      depth += static_cast<int>(std::count(word.begin(), word.end(), '{')) -
               static_cast<int>(std::count(word.begin(), word.end(), '}'));
    }
    snippet.forThisMachine += "\n";
  }
  return snippet;
}

std::string Tag(const std::string& log, int round, int line) {
  return log + " round " + std::to_string(round) + " line " + std::to_string(line);
}

// The lines of every regular file below `dir`, compressed ones decompressed: whatever
// logrotate left, found without knowing how it names the rotated files.
Strings LinesBelow(const std::string& dir) {
  Strings lines;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    const std::string text = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0
                                 ? hvxkit::Run("gzip", {"-dc", path}).out
                                 : hvxkit::ReadFile(path);
    for (const std::string& line : hvxkit::SplitLines(text)) lines.push_back(line);
  }
  return lines;
}

TEST(ShippedRotation, EveryLineThatLogrotateKeptComesBackOnce) {
  if (access(kLogrotate, X_OK) != 0) GTEST_SKIP() << kLogrotate << " is missing (logrotate)";
  Strings arguments = {HVX_SHIPPED_CACHE};
  arguments.insert(arguments.end(), kPackages.begin(), kPackages.end());
  const hvxkit::TRunResult fetched = hvxkit::Run(HVX_FETCH_SHIPPED, arguments);
  if (fetched.exitCode == kUnavailable) GTEST_SKIP() << fetched.err;
  ASSERT_EQ(fetched.exitCode, 0) << fetched.err;
  const std::string shipped = std::string(HVX_SHIPPED_CACHE) + "/etc";

  for (const std::string& daemon : kSyslogSnippets) {
    SCOPED_TRACE("a system with " + daemon);
    hvxkit::TTempTree tree;
    const std::string mainFile = hvxkit::ReadFile(shipped + "/logrotate.conf");
    ASSERT_NE(mainFile.find("include /etc/logrotate.d\n"), std::string::npos) << mainFile;
    tree.Write("/etc/logrotate.conf", mainFile);
    std::string realMain = mainFile;
    realMain.replace(realMain.find("include /etc/logrotate.d\n"),
                     std::string("include /etc/logrotate.d\n").size(),
                     "include " + tree.Abs("/real.d") + "\n");
    tree.Write("/rotate.conf", realMain);

    std::set<std::string> logs;
    for (const fs::directory_entry& entry : fs::directory_iterator(shipped + "/logrotate.d")) {
      const std::string name = entry.path().filename().string();
      const bool otherDaemon = kSyslogSnippets.count(name) != 0 && name != daemon;
      if (otherDaemon) continue;
      const std::string text = hvxkit::ReadFile(entry.path().string());
      const TSnippet snippet = ReadSnippet(text, tree.Path());
      tree.Write("/etc/logrotate.d/" + name, text);
      tree.Write("/real.d/" + name, snippet.forThisMachine);
      logs.insert(snippet.logs.begin(), snippet.logs.end());
    }
    ASSERT_GT(logs.size(), 30u);
    std::string syslogConf;
    for (const std::string& log : logs) syslogConf += "*.*\t" + log + "\n";
    tree.Write("/etc/syslog.conf", syslogConf);
    for (const std::string& log : logs) tree.Write(log, "");

    for (int round = 1; round <= 4; ++round) {
      for (const std::string& log : logs) {
        std::ofstream out(tree.Abs(log), std::ios::app);
        for (int line = 1; line <= 2; ++line) {
          out << "Jan  5 10:0" << round << ":0" << line << " host app: " << Tag(log, round, line)
              << "\n";
        }
        ASSERT_TRUE(out.good()) << log;
      }
      if (round == 4) break;  // the last round stays in the current files
      const hvxkit::TRunResult run = hvxkit::Run(
          kLogrotate, {"-f", "-s", tree.Abs("/logrotate.state"), tree.Abs("/rotate.conf")});
      ASSERT_EQ(run.exitCode, 0) << run.err;
    }

    // What logrotate kept of each log, newest first.
    std::map<std::string, Strings> kept;
    const Strings left = LinesBelow(tree.Abs("/var"));
    for (const std::string& log : logs) {
      Strings& tags = kept[log];
      for (int round = 4; round >= 1; --round) {
        for (int line = 2; line >= 1; --line) {
          const std::string tag = Tag(log, round, line);
          const auto copies = std::count_if(left.begin(), left.end(), [&](const std::string& l) {
            return l.size() >= tag.size() && l.compare(l.size() - tag.size(), tag.size(), tag) == 0;
          });
          ASSERT_LE(copies, 1) << tag;
          if (copies == 1) tags.push_back(tag);
        }
      }
      // Every log was rotated: its current file holds the last round alone.
      EXPECT_GT(tags.size(), 2u) << log << " was not rotated";
    }

    const hvxkit::TRunResult host =
        hvxkit::RunHost({"--root", tree.Path(), "--format", "json", hvxkit::kRecordClass},
                        {{"HVX_EVENTLOG_MAX", "1000"}, {"TZ", "UTC"}});
    ASSERT_EQ(host.exitCode, 0) << host.err;
    std::map<std::string, Strings> read;
    for (const std::string& line : hvxkit::SplitLines(host.out)) {
      const nlohmann::json properties = nlohmann::json::parse(line).at("properties");
      read[properties.at("LogName")].push_back(properties.at("Message"));
    }
    for (const std::string& log : logs) EXPECT_EQ(read[log], kept[log]) << log;
    EXPECT_EQ(read.size(), logs.size());
    if (HasFailure())
      std::cout << "the files below var:\n" << hvxkit::Run("ls", {"-R", tree.Abs("/var")}).out;
  }
}

}  // namespace
