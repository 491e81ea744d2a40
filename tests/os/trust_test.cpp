// What the host keeps from the plug-in, and how it resolves paths below a root: files on
// pseudo file systems, whatever path or link leads there; symbolic links owned by neither root
// nor their target's owner; paths that climb or link out of the root. Every refusal is also
// written at Warning with its cause.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "hostkit.h"
#include "suitehelpers.h"

namespace {

using NQORHVX20::GetFileRoot;
using NQORHVX20::ILogger;
using NQORHVX20::THVXException;
using NQORHVX20::TOSSpecific;
using Names = std::vector<std::string>;

using hvxkit::FailureOf;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Whether the mount table has a file system of `type` mounted at `mountPoint`.
bool MountedAs(const std::string& mountPoint, const std::string& type) {
  std::ifstream table("/proc/self/mountinfo");
  for (std::string line; std::getline(table, line);) {
    if (line.find(" " + mountPoint + " ") != std::string::npos &&
        line.find(" - " + type + " ") != std::string::npos)
      return true;
  }
  return false;
}

std::string PseudoCause(const std::string& fileSystem) {
  return "it lies on " + fileSystem + ", a pseudo file system, which holds no files";
}

// Whether this kernel (or whatever runs the test: valgrind has no openat2) resolves paths in
// a root in one call.
bool KernelResolvesInRoot() {
  struct open_how how {};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how);
  if (fd < 0) return false;
  ::close(static_cast<int>(fd));
  return true;
}

// Runs each test twice: with paths resolved by the kernel in one call where it can, and with
// every path walked one component at a time. Both must give the same answers and causes. On a
// kernel that has the call, the kernel's runs must have used it throughout: the host turns it
// off only where the kernel lacks it.
class TBothResolutions : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { NQORHVX20::SetKernelPathResolution(GetParam()); }
  void TearDown() override {
    if (GetParam() && KernelResolvesInRoot()) {
      EXPECT_TRUE(NQORHVX20::GetKernelPathResolution())
          << "the host stopped resolving paths by the kernel, which has the call";
    }
    NQORHVX20::SetKernelPathResolution(true);
  }
};

std::string ResolutionName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Kernel" : "Walk";
}

class PseudoFileSystems : public TBothResolutions {};

TEST_P(PseudoFileSystems, HoldNoFilesWhateverPathOrLinkLeadsThere) {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  tree.Symlink("/proc/self/environ", "environ");
  tree.Symlink("/proc/self", "proc-self");
  tree.Symlink("../../../../../../../../proc/self/status", "climbing");
  tree.Symlink("environ", "link-to-link");
  struct TCase {
    std::string path;
    bool directory;
    std::string fileSystem;
  };
  std::vector<TCase> cases = {
      {"/proc/self/environ", false, "proc"},        {"/proc/self/status", false, "proc"},
      {"/proc/self/../self/status", false, "proc"}, {"/proc/self", true, "proc"},
      {tree.Abs("environ"), false, "proc"},         {tree.Abs("link-to-link"), false, "proc"},
      {tree.Abs("climbing"), false, "proc"},        {tree.Abs("proc-self"), true, "proc"},
      {tree.Abs("proc-self") + "/", true, "proc"},
  };
  // Present on most machines, not on all.
  for (const TCase& optional : std::vector<TCase>{
           {"/sys/kernel", true, "sysfs"},
           {"/sys/kernel/uevent_seqnum", false, "sysfs"},
           {"/sys/devices/system/cpu/online", false, "sysfs"},
           {"/dev/pts", true, "devpts"},
       }) {
    if (Exists(optional.path)) cases.push_back(optional);
  }
  // devtmpfs reports the magic number of tmpfs; a tmpfs elsewhere holds files as usual.
  if (MountedAs("/dev", "devtmpfs")) cases.push_back({"/dev", true, "devtmpfs"});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.path);
    kit.ClearLogs();
    EXPECT_FALSE(TOSSpecific::FileExists(c.path));
    EXPECT_FALSE(TOSSpecific::DirExists(c.path));
    const std::string cause = PseudoCause(c.fileSystem);
    EXPECT_EQ(kit.Messages(ILogger::eWarning), Names{"ignoring " + c.path + ": " + cause});
    if (c.directory) {
      EXPECT_EQ(FailureOf([&] { TOSSpecific::ListDir(c.path); }),
                "cannot list directory " + c.path + ": " + cause);
    } else {
      EXPECT_EQ(FailureOf([&] { TOSSpecific::CaptureFile(c.path); }),
                "cannot read " + c.path + ": " + cause);
      EXPECT_EQ(FailureOf([&] { TOSSpecific::SpawnProcess("cat", {c.path}); }),
                "cannot run cat on " + c.path + ": " + cause);
    }
  }
}

TEST_P(PseudoFileSystems, AnOrdinaryTmpfsStillHoldsFiles) {
  hvxkit::THostKit kit;
  if (!MountedAs("/dev/shm", "tmpfs")) GTEST_SKIP() << "no tmpfs at /dev/shm";
  char path[] = "/dev/shm/hvx-trust-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) GTEST_SKIP() << "cannot write to /dev/shm";
  EXPECT_EQ(write(fd, "kept\n", 5), 5);
  close(fd);
  EXPECT_TRUE(TOSSpecific::FileExists(path));
  EXPECT_EQ(TOSSpecific::CaptureFile(path), "kept\n");
  unlink(path);
  EXPECT_TRUE(kit.Messages(ILogger::eWarning).empty());
}

// The links belong to uid 65534, which owns nothing else here; changing a link's owner takes
// root.
class LinkOwners : public TBothResolutions {
 protected:
  void SetUp() override {
    TBothResolutions::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "changing a link's owner takes root";
    tree.Write("secret", "root only\n");
    tree.Chmod("secret", 0600);
    tree.Write("theirs", "theirs\n");
    tree.MakeDir("dir");
    ASSERT_EQ(chown(tree.Abs("theirs").c_str(), kOther, kOther), 0);
    tree.Symlink("secret", "by-root");
    Link("secret", "by-other");
    Link("theirs", "by-owner");
    Link("dir", "dir-by-other");
    tree.Symlink("by-other", "root-to-other");  // a trusted link leading on to a distrusted one
    Link(".", "through");                       // only the last component is judged
    kit.SetRoot(tree.Path());
  }

  void Link(const std::string& target, const std::string& name) {
    tree.Symlink(target, name);
    ASSERT_EQ(lchown(tree.Abs(name).c_str(), kOther, kOther), 0);
  }

  static constexpr uid_t kOther = 65534;
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
};

TEST_P(LinkOwners, ALinkIsFollowedOnlyWhenOwnedByRootOrItsTargetsOwner) {
  struct TCase {
    std::string path;
    std::string text;         // what CaptureFile gives when the link is followed
    std::string refusedLink;  // the link named in the refusal, or "" when followed
  };
  const std::string refusal =
      " is owned by uid 65534 and its target by uid 0; a link is "
      "followed only when owned by root or by its target's owner";
  const TCase cases[] = {
      {"/by-root", "root only\n", ""},        {"/by-owner", "theirs\n", ""},
      {"/through/secret", "root only\n", ""}, {"/by-other", "", "/by-other"},
      {"/through/by-other", "", "/by-other"}, {"/root-to-other", "", "/by-other"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.path);
    kit.ClearLogs();
    if (c.refusedLink.empty()) {
      EXPECT_TRUE(TOSSpecific::FileExists(c.path));
      EXPECT_EQ(TOSSpecific::CaptureFile(c.path), c.text);
      EXPECT_TRUE(kit.Messages(ILogger::eWarning).empty());
      continue;
    }
    const std::string cause = "the symbolic link " + c.refusedLink + refusal;
    EXPECT_FALSE(TOSSpecific::FileExists(c.path));
    EXPECT_EQ(kit.Messages(ILogger::eWarning), Names{"ignoring " + c.path + ": " + cause});
    EXPECT_EQ(FailureOf([&] { TOSSpecific::CaptureFile(c.path); }),
              "cannot read " + c.path + ": " + cause);
    EXPECT_EQ(FailureOf([&] { TOSSpecific::SpawnProcess("cat", {c.path}); }),
              "cannot run cat on " + c.path + ": " + cause);
  }
  EXPECT_FALSE(TOSSpecific::DirExists("/dir-by-other"));
  EXPECT_NE(FailureOf([] { TOSSpecific::ListDir("/dir-by-other"); }), "no exception");
  EXPECT_TRUE(TOSSpecific::DirExists("/dir"));
}

// Every failure that becomes an exception is also the host's Warning, word for word.
TEST_P(LinkOwners, EveryRefusalIsAlsoAWarning) {
  tree.MakeFifo("fifo");
  for (const std::string path : {"/by-other", "/missing", "/fifo", "/dir", ""}) {
    SCOPED_TRACE(path);
    kit.ClearLogs();
    const std::string failure = FailureOf([&] { TOSSpecific::CaptureFile(path); });
    EXPECT_EQ(kit.Messages(ILogger::eWarning), Names{failure});
  }
}

// With a root, paths resolve as chroot would resolve them: ".." stops at the root, and link
// targets, absolute or climbing, stay inside it. The tree holds the root and, beside it, a
// file of the same name that nothing may reach.
class ChrootResolution : public TBothResolutions {
 protected:
  void SetUp() override {
    TBothResolutions::SetUp();
    tree.Write("outside", "escaped\n");
    tree.Write("root/outside", "inside the root\n");
    tree.Write("root/etc/conf", "conf\n");
    tree.Symlink("/etc/conf", "root/var/absolute");
    tree.Symlink("/etc", "root/var/absolute-dir");
    tree.Symlink("../../../../../../outside", "root/var/climbing");
    tree.Symlink("/", "root/var/top");
    kit.SetRoot(tree.Abs("root"));
  }

  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
};

TEST_P(ChrootResolution, DotDotStopsAtTheRootAndLinksResolveInsideIt) {
  struct TCase {
    std::string path;
    std::string text;
  };
  const TCase cases[] = {
      {"/../outside", "inside the root\n"},
      {"../../outside", "inside the root\n"},
      {"/etc/../../../outside", "inside the root\n"},
      {"/var/climbing", "inside the root\n"},
      {"/var/top/../outside", "inside the root\n"},
      {"/var/absolute", "conf\n"},
      {"/var/absolute-dir/conf", "conf\n"},
      {"/var/absolute-dir/../outside", "inside the root\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_TRUE(TOSSpecific::FileExists(c.path));
    EXPECT_EQ(TOSSpecific::CaptureFile(c.path), c.text);
  }
  EXPECT_EQ(TOSSpecific::ListDir("/.."), TOSSpecific::ListDir("/"));
  EXPECT_EQ(TOSSpecific::ListDir("/var/top"), (Names{"etc", "outside", "var"}));
  EXPECT_TRUE(TOSSpecific::DirExists("/var/absolute-dir"));
  EXPECT_FALSE(TOSSpecific::FileExists("/etc/conf/"));  // a final slash asks for a directory
}

TEST_P(ChrootResolution, CommandFileArgumentsAreMappedAsTheRootResolvesThem) {
  const std::string& root = GetFileRoot();
  EXPECT_EQ(TOSSpecific::SpawnProcess("cat", {"/var/climbing"}), "inside the root\n");
  EXPECT_EQ(TOSSpecific::SpawnProcess("cat", {"../outside"}), "inside the root\n");
  EXPECT_EQ(TOSSpecific::SpawnProcess("cat", {"./var/absolute"}), "conf\n");
  // Each file argument becomes the path of what it resolves to, missing ones mapped as far as
  // the walk got; options and words stay as they are.
  EXPECT_EQ(TOSSpecific::SpawnProcess("printf", {"%s|", "/var/absolute", "./var/absolute-dir/none",
                                                 "../x", "-c", "word"}),
            root + "/etc/conf|" + root + "/etc/none|" + root + "/x|-c|word|");
}

INSTANTIATE_TEST_SUITE_P(Resolutions, PseudoFileSystems, ::testing::Bool(), ResolutionName);
INSTANTIATE_TEST_SUITE_P(Resolutions, LinkOwners, ::testing::Bool(), ResolutionName);
INSTANTIATE_TEST_SUITE_P(Resolutions, ChrootResolution, ::testing::Bool(), ResolutionName);

}  // namespace
