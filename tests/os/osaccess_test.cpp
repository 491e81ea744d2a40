// File access of the host: the root mapping, the existence tests, directory listings and
// whole-file reads on a real file system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "hostkit.h"
#include "suitehelpers.h"

namespace {

using NQORHVX20::GetFileRoot;
using NQORHVX20::SetFileRoot;
using NQORHVX20::THVXException;
using NQORHVX20::TOSSpecific;
using NQORHVX20::TPathCacheScope;
using Names = std::vector<std::string>;

using hvxkit::FailureOf;

// Bytes of every value, NULs and line feeds included, in a pattern that shows a lost or
// repeated chunk.
std::string PatternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

// A small system tree: a configuration file, a log directory and entries of every kind.
class RootedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.Write("etc/syslog.conf", "*.* /var/log/messages\n");
    tree.Write("var/log/messages", "line 1\nline 2\n");
    tree.Write("var/log/empty", "");
    tree.MakeDir("var/log/old");
    tree.Symlink("messages", "var/log/link-to-file");
    tree.Symlink("old", "var/log/link-to-dir");
    tree.Symlink("nothing-here", "var/log/dangling");
    tree.MakeFifo("var/log/fifo");
    kit.SetRoot(tree.Path());
  }

  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
};

TEST_F(RootedTree, ExistenceTestsFollowTheRootAndTheEntryKind) {
  struct TCase {
    std::string path;
    bool file;
    bool dir;
  };
  const TCase cases[] = {
      {"/etc/syslog.conf", true, false},
      {"etc/syslog.conf", true, false},  // relative paths resolve against the root too
      {"//etc//syslog.conf", true, false},
      {"/etc", false, true},
      {"etc", false, true},
      {"/", false, true},  // the root itself
      {"/var/log/empty", true, false},
      {"/var/log/link-to-file", true, false},
      {"/var/log/link-to-dir", false, true},
      {"/var/log/dangling", false, false},
      {"/var/log/fifo", false, false},
      {"/var/log/missing", false, false},
      {"/etc/passwd", false, false},  // present on the machine, absent below the root
      {"", false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(TOSSpecific::FileExists(c.path), c.file);
    EXPECT_EQ(TOSSpecific::DirExists(c.path), c.dir);
  }
}

TEST_F(RootedTree, ListingsAndReadsResolveBelowTheRoot) {
  const Names logDir = {"dangling",     "empty",    "fifo", "link-to-dir",
                        "link-to-file", "messages", "old"};
  EXPECT_EQ(TOSSpecific::ListDir("/var/log"), logDir);
  EXPECT_EQ(TOSSpecific::ListDir("var/log"), logDir);
  EXPECT_EQ(TOSSpecific::ListDir("/"), (Names{"etc", "var"}));
  EXPECT_EQ(TOSSpecific::ListDir("/var/log/link-to-dir"), Names{});
  EXPECT_EQ(TOSSpecific::CaptureFile("/var/log/messages"), "line 1\nline 2\n");
  EXPECT_EQ(TOSSpecific::CaptureFile("var/log/link-to-file"), "line 1\nline 2\n");
  EXPECT_EQ(TOSSpecific::CaptureFile("/var/log/empty"), "");
}

// The system would see such a path only up to the NUL, that is as another file.
TEST_F(RootedTree, APathHoldingANulByteNamesNothing) {
  const std::string file("/var/log/messages\0.hidden", 25);
  const std::string dir("/var/log\0/old", 13);
  EXPECT_FALSE(TOSSpecific::FileExists(file));
  EXPECT_FALSE(TOSSpecific::DirExists(dir));
  EXPECT_NE(FailureOf([&] { TOSSpecific::CaptureFile(file); }), "no exception");
  EXPECT_NE(FailureOf([&] { TOSSpecific::ListDir(dir); }), "no exception");
  EXPECT_NE(FailureOf([&] { TOSSpecific::SpawnProcess("cat", {file}); }), "no exception");
  EXPECT_NE(FailureOf([&] { TOSSpecific::SpawnProcess(std::string("cat\0x", 5), {}); }),
            "no exception");
}

TEST_F(RootedTree, RootIsNormalisedAndFixedWhenSet) {
  SetFileRoot(tree.Path() + "//");
  EXPECT_EQ(GetFileRoot(), tree.Path());
  EXPECT_TRUE(TOSSpecific::FileExists("/etc/syslog.conf"));

  SetFileRoot("");
  EXPECT_EQ(GetFileRoot(), "/");
  EXPECT_TRUE(TOSSpecific::FileExists(tree.Abs("etc/syslog.conf")));

  // A relative root is taken against the directory current when it is set.
  std::string saved(4096, '\0');
  ASSERT_NE(getcwd(saved.data(), saved.size()), nullptr);
  ASSERT_EQ(chdir(tree.Path().c_str()), 0);
  SetFileRoot("var");
  ASSERT_EQ(chdir(saved.c_str()), 0);
  EXPECT_EQ(GetFileRoot().front(), '/');
  EXPECT_TRUE(TOSSpecific::FileExists("/log/messages"));
  EXPECT_FALSE(TOSSpecific::FileExists("/etc/syslog.conf"));
}

// The root is the directory that stood at its path when the first path was resolved after
// it was set, as a changed root stays the directory changed to; setting it again looks anew.
TEST_F(RootedTree, TheRootStaysTheDirectoryFirstUsedUntilItIsSetAgain) {
  tree.Write("root/file", "first\n");
  SetFileRoot(tree.Abs("root"));
  EXPECT_EQ(TOSSpecific::CaptureFile("/file"), "first\n");
  ASSERT_EQ(rename(tree.Abs("root").c_str(), tree.Abs("moved").c_str()), 0);
  tree.Write("root/file", "second\n");
  EXPECT_EQ(TOSSpecific::CaptureFile("/file"), "first\n");
  EXPECT_EQ(TOSSpecific::ListDir("/"), Names{"file"});
  SetFileRoot(tree.Abs("root"));
  EXPECT_EQ(TOSSpecific::CaptureFile("/file"), "second\n");
}

// The directory a scope keeps is the one found first, so replacing it shows whether it was
// resolved again: within the scope only when another directory or another root was asked
// for in between, outside any scope always.
TEST_F(RootedTree, InAPathCacheScopeADirectoryIsResolvedAgainOnlyWhenAnotherIsAsked) {
  int generation = 1;
  // Moves var/log away and puts a new one in its place, whose file a and its only other
  // entry tell its generation.
  const auto replaceLogDir = [&] {
    const std::string moved = tree.Abs("var/log." + std::to_string(generation));
    ASSERT_EQ(rename(tree.Abs("var/log").c_str(), moved.c_str()), 0);
    const std::string next = std::to_string(++generation);
    tree.Write("var/log/a", "a" + next + "\n");
    tree.Write("var/log/only" + next, "");
  };
  tree.Write("var/log/a", "a1\n");

  TOSSpecific::CaptureFile("/var/log/a");
  replaceLogDir();
  EXPECT_EQ(TOSSpecific::CaptureFile("/var/log/a"), "a2\n") << "no scope, no cache";
  {
    TPathCacheScope scope;
    EXPECT_EQ(TOSSpecific::CaptureFile("/var/log/a"), "a2\n");
    replaceLogDir();
    EXPECT_EQ(TOSSpecific::CaptureFile("/var/log/a"), "a2\n");
    EXPECT_TRUE(TOSSpecific::FileExists("/var/log/only2")) << "existence tests keep it too";
    { TPathCacheScope inner; }
    EXPECT_EQ(TOSSpecific::CaptureFile("/var/log/a"), "a2\n") << "an inner scope's end";
    EXPECT_TRUE(TOSSpecific::FileExists("/etc/syslog.conf"));
    EXPECT_EQ(TOSSpecific::CaptureFile("/var/log/a"), "a3\n") << "after another directory";
    EXPECT_FALSE(TOSSpecific::FileExists("/var/log/only2"));

    tree.Write("other/var/log/a", "other\n");
    SetFileRoot(tree.Abs("other"));
    EXPECT_EQ(TOSSpecific::CaptureFile("/var/log/a"), "other\n") << "under another root";
    SetFileRoot(tree.Path());
    EXPECT_EQ(TOSSpecific::CaptureFile("/var/log/a"), "a3\n");
  }
  replaceLogDir();
  EXPECT_EQ(TOSSpecific::CaptureFile("/var/log/a"), "a4\n") << "after the scope";
}

TEST_F(RootedTree, ListDirSortsByBytesAndFailsLoudly) {
  const Names created = {"b", "B", "a", "_x", ".hidden", "10", "9", "\xc3\xa9t\xc3\xa9", "Z"};
  for (const std::string& name : created) tree.Write("sorted/" + name, "");
  tree.MakeDir("sorted/dir");
  EXPECT_EQ(TOSSpecific::ListDir("/sorted"),
            (Names{".hidden", "10", "9", "B", "Z", "_x", "a", "b", "dir", "\xc3\xa9t\xc3\xa9"}));

  for (const std::string path : {"/missing", "/etc/syslog.conf", "/var/log/dangling", ""}) {
    SCOPED_TRACE(path);
    EXPECT_NE(FailureOf([&] { TOSSpecific::ListDir(path); }), "no exception");
  }
  EXPECT_EQ(FailureOf([] { TOSSpecific::ListDir("/missing"); }),
            "cannot list directory /missing: No such file or directory");
}

TEST_F(RootedTree, CaptureFileRefusesWhatIsNotARegularFile) {
  struct TCase {
    std::string path;
    std::string message;
  };
  const TCase cases[] = {
      {"/var/log/old", "cannot read /var/log/old: a directory, not a regular file"},
      {"/var/log/link-to-dir", "cannot read /var/log/link-to-dir: a directory, not a regular file"},
      {"/var/log/missing", "cannot read /var/log/missing: No such file or directory"},
      {"/var/log/dangling", "cannot read /var/log/dangling: No such file or directory"},
      {"", "cannot read \"\": empty path"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FailureOf([&] { TOSSpecific::CaptureFile(c.path); }), c.message);
  }
}

TEST_F(RootedTree, CaptureFileOfAFifoRaisesInsteadOfBlocking) {
  auto capture = std::async(std::launch::async, [] {
    return FailureOf([] { TOSSpecific::CaptureFile("/var/log/fifo"); });
  });
  if (capture.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
    // Release the blocked reader: a writer that opens and closes the FIFO ends its read.
    int writer = open(tree.Abs("var/log/fifo").c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
    capture.wait();
    FAIL() << "CaptureFile blocked on a FIFO";
  }
  EXPECT_EQ(capture.get(), "cannot read /var/log/fifo: a FIFO, not a regular file");
}

TEST_F(RootedTree, CaptureFileReadsLargeFilesWhole) {
  // Beyond any single read's natural chunk and beyond the huge-page advice threshold.
  const std::string large = PatternBytes(10'000'000 + 7);
  tree.Write("var/log/large", large);
  const std::string captured = TOSSpecific::CaptureFile("/var/log/large");
  ASSERT_EQ(captured.size(), large.size());
  EXPECT_TRUE(captured == large);
}

// A device is refused by its kind, before it is opened (opening one may have effects of its
// own); that it lies on devtmpfs is not what keeps it out (trust_test.cpp).
TEST(HostFiles, DevicesAreNoFiles) {
  hvxkit::THostKit kit;
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  ASSERT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_FALSE(TOSSpecific::FileExists("/dev/null"));
  EXPECT_FALSE(TOSSpecific::DirExists("/dev/null"));
  EXPECT_EQ(FailureOf([] { TOSSpecific::CaptureFile("/dev/null"); }),
            "cannot read /dev/null: a character device, not a regular file");
}

TEST_F(RootedTree, EveryOperationReportsThePathAsThePluginSpeltIt) {
  kit.ClearCalls();
  TOSSpecific::FileExists("etc/syslog.conf");
  TOSSpecific::DirExists("/var/log");
  TOSSpecific::ListDir("/var/log");
  TOSSpecific::CaptureFile("/var/log/messages");
  TOSSpecific::SpawnProcess("true", {"/var/log/messages"});
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"TOSSpecific::FileExists", "etc/syslog.conf"},
      {"TOSSpecific::DirExists", "/var/log"},
      {"TOSSpecific::ListDir", "/var/log"},
      {"TOSSpecific::CaptureFile", "/var/log/messages"},
      {"TOSSpecific::SpawnProcess", "true"},
  };
  std::vector<std::pair<std::string, std::string>> recorded;
  for (const hvxkit::THostCall& call : kit.Calls()) {
    recorded.emplace_back(call.operation, call.argument);
  }
  EXPECT_EQ(recorded, expected);

  // An injected failure comes before any access: even the FIFO is not opened.
  kit.FailCall("TOSSpecific::CaptureFile", "fifo", "injected");
  EXPECT_EQ(FailureOf([] { TOSSpecific::CaptureFile("/var/log/fifo"); }), "injected");
}

}  // namespace
