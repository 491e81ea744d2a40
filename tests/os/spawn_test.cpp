// Process access of the host: commands run with an argument vector, their whole standard
// output captured, the child always reaped.
#include <errno.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(SpawnProcess, AbsoluteArgumentsResolveBelowTheRootButNotTheCommand) {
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
  const std::string root = GetFileRoot();

  EXPECT_EQ(TOSSpecific::SpawnProcess(
                "printf", {"%s|", "-c", "/var/log/x", "var/log/x", "/", "", "-/var/log/x"}),
            "-c|" + root + "/var/log/x|var/log/x|" + root + "||-/var/log/x|");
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

  const std::string zeros = TOSSpecific::SpawnProcess("head", {"-c", "10000000", "/dev/zero"});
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
