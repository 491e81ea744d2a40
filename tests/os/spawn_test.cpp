// Process access of the host: commands run with an argument vector, their whole standard
// output captured, the child always reaped.
#include <errno.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "hostkit.h"

namespace {

using NQORHVX20::GetFileRoot;
using NQORHVX20::THVXException;
using NQORHVX20::TOSSpecific;
using Args = std::vector<std::string>;

// True when this process has no child left, reaped or not.
bool NoChildLeft() {
  int status = 0;
  return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

TEST(SpawnProcess, ArgumentsReachTheProgramLiterally) {
  hvxkit::THostKit kit;
  const Args cases = {
      "a;b",        "two words", "$(echo injected)", "`id`",         "*",  "'single'",
      "\"double\"", "",          "back\\slash",      "x > y | z &&", "-c", "line\nfeed"};
  for (const std::string& argument : cases) {
    SCOPED_TRACE(argument);
    EXPECT_EQ(TOSSpecific::SpawnProcess("printf", {"[%s]", argument}), "[" + argument + "]");
  }
  EXPECT_TRUE(NoChildLeft());
}

TEST(SpawnProcess, FileArgumentsResolveBelowTheRootButNotTheCommand) {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  tree.Write("var/log/messages", "current\n");
  tree.WriteGzip("var/log/messages.1.gz", "rotated\n");
  // Decoys: were the command looked up below the root, these would run.
  for (const std::string decoy : {"bin/printf", "usr/bin/printf", "bin/cat", "usr/bin/cat"}) {
    tree.Write(decoy, "#!/bin/sh\necho decoy\n");
    tree.Chmod(decoy, 0755);
  }
  kit.SetRoot(tree.Path());
  const std::string& root = GetFileRoot();

  // Absolute and ./ or ../ relative arguments are files, resolved against the root; words and
  // options (a bare relative name among them) are not.
  EXPECT_EQ(TOSSpecific::SpawnProcess("printf", {"%s|", "-c", "/var/log/x", "var/log/x",
                                                 "./var/log/x", "../../x", "/", "", "-/var/log/x"}),
            "-c|" + root + "/var/log/x|var/log/x|" + root + "/var/log/x|" + root + "/x|" + root +
                "||-/var/log/x|");
  EXPECT_EQ(TOSSpecific::SpawnProcess("/usr/bin/printf", {"%s", "ok"}), "ok");
  EXPECT_EQ(TOSSpecific::SpawnProcess("cat", {"/var/log/messages"}), "current\n");
  EXPECT_EQ(TOSSpecific::SpawnProcess("gunzip", {"-c", "/var/log/messages.1.gz"}), "rotated\n");
}

TEST(SpawnProcess, CapturesOutputFarLargerThanAPipe) {
  hvxkit::THostKit kit;
  std::string expected;
  for (int i = 1; i <= 1'500'000; ++i) {
    expected += std::to_string(i);
    expected += '\n';
  }
  ASSERT_GT(expected.size(), 10'000'000u);
  const std::string output = TOSSpecific::SpawnProcess("seq", {"1", "1500000"});
  ASSERT_EQ(output.size(), expected.size());
  EXPECT_TRUE(output == expected);

  // /dev/zero as an argument would be refused (devtmpfs): the shell opens it for head.
  const std::string zeros = TOSSpecific::SpawnProcess("sh", {"-c", "head -c 10000000 < /dev/zero"});
  EXPECT_EQ(zeros.size(), 10'000'000u);
  EXPECT_EQ(std::count(zeros.begin(), zeros.end(), '\0'), 10'000'000);
  EXPECT_TRUE(NoChildLeft());
}

TEST(SpawnProcess, ChildStreamsAndExitStatus) {
  hvxkit::THostKit kit;
  // Failure by exit status is no failure of the host: the output counts.
  EXPECT_EQ(TOSSpecific::SpawnProcess("sh", {"-c", "printf partial; exit 3"}), "partial");
  EXPECT_EQ(TOSSpecific::SpawnProcess("sh", {"-c", "kill -9 $$"}), "");
  // Standard input is empty, so a reading command ends at once.
  EXPECT_EQ(TOSSpecific::SpawnProcess("cat", {}), "");
  // Standard error is not part of the output.
  EXPECT_EQ(TOSSpecific::SpawnProcess("sh", {"-c", "echo complaint >&2; echo out"}), "out\n");
  // The environment passes through.
  ASSERT_EQ(setenv("HVX_SPAWN_TEST", "passed", 1), 0);
  EXPECT_EQ(TOSSpecific::SpawnProcess("sh", {"-c", "printf %s \"$HVX_SPAWN_TEST\""}), "passed");
  unsetenv("HVX_SPAWN_TEST");
  EXPECT_TRUE(NoChildLeft());
}

// The command's process id and process group id, as /proc gives them for its shell.
TEST(SpawnProcess, TheCommandLeadsAProcessGroupOfItsOwn) {
  hvxkit::THostKit kit;
  const std::string ids = TOSSpecific::SpawnProcess("sh", {"-c", "cut -d' ' -f1,5 /proc/$$/stat"});
  const std::size_t blank = ids.find(' ');
  ASSERT_NE(blank, std::string::npos) << ids;
  EXPECT_EQ(ids.substr(0, blank) + "\n", ids.substr(blank + 1));
  EXPECT_NE(std::stol(ids.substr(blank + 1)), static_cast<long>(getpgrp()));
  EXPECT_TRUE(NoChildLeft());
}

// A sleeper started in the command's process group writes its process id to `pidFile`; it
// holds the command's output open only when `holdsOutput`.
std::string Sleeper(const std::string& pidFile, bool holdsOutput = false) {
  return std::string("sleep 100 ") + (holdsOutput ? "" : ">/dev/null ") + "& echo $! > " + pidFile;
}

// Whether the process is gone or a zombie (killed, not yet reaped by its new parent); waits
// a while, since the kill signal takes its time to land.
bool EndedSoon(const std::string& pidFile) {
  std::ifstream in(pidFile);
  long pid = 0;
  if (!(in >> pid) || pid <= 0) return false;
  for (int i = 0; i < 200; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
      return true;
    usleep(50'000);
  }
  return false;
}

struct TLimitCase {
  std::string name;
  std::string script;  // run by sh -c; PIDFILE stands for the sleeper's process-id file
  std::size_t readLimit;
  std::string output;   // when it returns
  std::string failure;  // when it raises: the message
  std::string warning;  // the host's Warning (the failure's message when it raises)
};

std::string Substitute(std::string text, const std::string& pidFile) {
  for (std::size_t at = text.find("PIDFILE"); at != std::string::npos; at = text.find("PIDFILE"))
    text.replace(at, 7, pidFile);
  return text;
}

// Past its time limit, past the read limit, or with its output held open after its exit, a
// command is killed with everything in its process group (the sleepers here), reaped, and
// the cause written at Warning; only the time and read limits raise.
TEST(SpawnProcess, LimitsEndTheCommandWithItsProcessGroup) {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  const std::size_t limit = 1 << 20;
  const std::size_t noLimit = 0;
  const std::string killed = "; its process group was killed";
  const TLimitCase cases[] = {
      {"sleeps past the time limit", Sleeper("PIDFILE") + "; wait", noLimit, "",
       "cannot run sh: it ran past the time limit of 0.5 s" + killed, ""},
      {"closes its output and sleeps on", "exec >&-; " + Sleeper("PIDFILE") + "; wait", noLimit, "",
       "cannot run sh: it ran past the time limit of 0.5 s" + killed, ""},
      {"writes without end", Sleeper("PIDFILE") + "; exec yes", limit, "",
       "cannot read the output of sh: it passed the read limit of 1048576 bytes; the command's "
       "process group is killed",
       ""},
      {"writes exactly the limit", Sleeper("PIDFILE") + "; head -c 1048576 < /dev/zero", limit,
       std::string(limit, '\0'), "", ""},
      {"leaves a child holding its output", "(" + Sleeper("PIDFILE", true) + "); echo done",
       noLimit, "done\n", "",
       "the output of sh had not ended 5 s after the command exited: its process group was "
       "killed and the output ends there"},
  };
  for (const TLimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pidFile = tree.Abs(c.name.substr(0, c.name.find(' ')) + ".pid");
    NQORHVX20::SetReadLimit(c.readLimit);
    // The time limit would cut the 5 s wait for a held output short; it is not what is tried.
    NQORHVX20::SetSpawnTimeout(std::chrono::milliseconds(c.output.empty() ? 500 : 60'000));
    kit.ClearLogs();
    const Args arguments = {"-c", Substitute(c.script, pidFile)};
    if (c.failure.empty()) {
      EXPECT_TRUE(TOSSpecific::SpawnProcess("sh", arguments) == c.output);
    } else {
      try {
        TOSSpecific::SpawnProcess("sh", arguments);
        ADD_FAILURE() << "no exception";
      } catch (const THVXException& error) {
        EXPECT_EQ(std::string(error.what()), c.failure);
      }
    }
    const std::string warning = c.failure.empty() ? c.warning : c.failure;
    EXPECT_EQ(kit.Messages(NQORHVX20::ILogger::eWarning), warning.empty() ? Args{} : Args{warning});
    EXPECT_TRUE(EndedSoon(pidFile)) << "the sleeper outlived the command";
    EXPECT_TRUE(NoChildLeft());
  }
}

TEST(SpawnProcess, ACommandThatCannotStartRaises) {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  tree.Write("not-executable", "#!/bin/sh\necho no\n");
  tree.Chmod("not-executable", 0644);
  struct TCase {
    std::string command;
    std::string message;
  };
  const TCase cases[] = {
      {"hvx-no-such-command", "cannot run hvx-no-such-command: No such file or directory"},
      {"/no/such/dir/gunzip", "cannot run /no/such/dir/gunzip: No such file or directory"},
      {tree.Abs("not-executable"),
       "cannot run " + tree.Abs("not-executable") + ": Permission denied"},
      {"", "cannot run : No such file or directory"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.command);
    try {
      TOSSpecific::SpawnProcess(c.command, {"-c", "/x"});
      ADD_FAILURE() << "no exception";
    } catch (const THVXException& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  EXPECT_TRUE(NoChildLeft());
}

}  // namespace
