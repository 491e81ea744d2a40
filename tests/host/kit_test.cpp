// The test kit's process runner and temporary trees.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "hostkit.h"
#include "suitehelpers.h"

namespace {

using hvxkit::ReadFile;
using hvxkit::TTempTree;

// No shell stands between Run and the program, so `$(echo no)` and the quotes arrive as written.
// printf reuses its format for each further argument, which gives one pair of brackets per
// argument.
TEST(RunProcess, ArgumentsReachTheProgramLiterally) {
  const auto result = hvxkit::Run("printf", {"[%s]", "a b", "x;y", "$(echo no)", "'q'"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "[a b][x;y][$(echo no)]['q']");
  EXPECT_EQ(result.err, "");
}

TEST(RunProcess, CapturesLargeOutputOnBothStreamsWhole) {
  // 10 MB on standard error first, then 10 MB on standard output: a runner that reads one
  // pipe to its end before the other would block here.
  const auto result =
      hvxkit::Run("sh", {"-c", "head -c 10485760 /dev/zero >&2; head -c 10485760 /dev/zero"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out.size(), 10485760u);
  EXPECT_EQ(result.err.size(), 10485760u);
}

// `$$` is the shell's own process number, so it kills itself and Run reports 128 plus the signal,
// here 143. A program that cannot be started gives 127, with its name on standard error.
TEST(RunProcess, ReportsExitStatusSignalsAndMissingPrograms) {
  struct TCase {
    const char* input;
    int exitCode;
  };
  const TCase cases[] = {{"exit 3", 3}, {"kill -TERM $$", 128 + 15}, {"true", 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(hvxkit::Run("sh", {"-c", c.input}).exitCode, c.exitCode);
  }
  const auto missing = hvxkit::Run("hvxkit-no-such-program", {});
  EXPECT_EQ(missing.exitCode, 127);
  EXPECT_NE(missing.err.find("hvxkit-no-such-program"), std::string::npos);
}

TEST(RunProcess, StandardInputIsAtEndAndTheEnvironmentCanBeSetAndUnset) {
  // cat without arguments copies standard input; it would wait forever if that were left open and
  // silent.
  EXPECT_EQ(hvxkit::Run("cat", {}).out, "");
  setenv("HVXKIT_INHERITED", "from parent", 1);
  setenv("HVXKIT_UNSET", "gone", 1);
  // An empty value in the map removes the variable. `${HVXKIT_UNSET-unset}` without a colon puts
  // in the word only when the variable does not exist; one that was merely empty would print
  // nothing.
  const auto result =
      hvxkit::Run("sh", {"-c", "echo \"$HVXKIT_INHERITED|$HVXKIT_NEW|${HVXKIT_UNSET-unset}\""},
                  {{"HVXKIT_NEW", "new"}, {"HVXKIT_UNSET", ""}});
  EXPECT_EQ(result.out, "from parent|new|unset\n");
  // The variables were set in the test process itself and would otherwise be inherited by programs
  // that later tests run.
  unsetenv("HVXKIT_INHERITED");
  unsetenv("HVXKIT_UNSET");
}

TEST(TempTree, BuildsFilesOfEveryKindAndRemovesThemAll) {
  std::string path;
  {
    TTempTree tree;
    path = tree.Path();
    tree.Write("/etc/syslog.conf", "*.* /var/log/messages\n");
    // The length is given because a plain literal would end at the zero byte.
    tree.Write("var/log/messages", std::string("a\0b", 3));
    tree.WriteGzip("var/log/messages.1.gz", "older\n");
    tree.MakeDir("var/log/empty");
    tree.Symlink("messages", "var/log/link");
    tree.MakeFifo("var/log/fifo");
    tree.MakeDir("locked/inner");
    tree.Write("locked/inner/file", "x");
    // With mode 0 an ordinary user can neither list nor enter the directory, so removing the tree
    // must first give the rights back. This is the hard case for the destructor.
    tree.Chmod("locked", 0);

    EXPECT_EQ(tree.Abs("etc/syslog.conf"), path + "/etc/syslog.conf");
    EXPECT_EQ(tree.Abs("/etc/syslog.conf"), path + "/etc/syslog.conf");
    EXPECT_EQ(ReadFile(tree.Abs("etc/syslog.conf")), "*.* /var/log/messages\n");
    EXPECT_EQ(ReadFile(tree.Abs("var/log/link")), std::string("a\0b", 3));
    EXPECT_EQ(hvxkit::Run("gunzip", {"-c", tree.Abs("var/log/messages.1.gz")}).out, "older\n");
    struct stat info;
    // Looks at the entry without opening it; opening a FIFO for reading would wait for a writer.
    ASSERT_EQ(lstat(tree.Abs("var/log/fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_EQ(stat(tree.Abs("var/log/empty").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // WriteGzip must not leave its plain intermediate file, which a search for log files would
    // find.
    EXPECT_EQ(access(tree.Abs("var/log/messages.1.gz.hvxkit-plain").c_str(), F_OK), -1);
  }
  EXPECT_EQ(access(path.c_str(), F_OK), -1) << path;
}

TEST(TempTree, TwoTreesAreDistinct) {
  // Both are alive at once, so neither path can be a reuse of the other after removal.
  TTempTree a, b;
  EXPECT_NE(a.Path(), b.Path());
}

}  // namespace
