// How much the host reads for the plug-in: a file as large as it was when it was opened, and
// no file larger than the read limit, refused by its size before any read.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "hostkit.h"
#include "suitehelpers.h"

namespace {

using NQORHVX20::DefaultReadLimit;
using NQORHVX20::GetReadLimit;
using NQORHVX20::ILogger;
using NQORHVX20::SetReadLimit;
using NQORHVX20::THVXException;
using NQORHVX20::TOSSpecific;

using hvxkit::FailureOf;

TEST(ReadLimit, DefaultsToHalfThePhysicalMemory) {
  hvxkit::THostKit kit;
  const auto memory = static_cast<std::size_t>(sysconf(_SC_PHYS_PAGES)) *
                      static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  EXPECT_EQ(DefaultReadLimit(), memory / 2);
  EXPECT_EQ(GetReadLimit(), DefaultReadLimit());
  SetReadLimit(4096);
  EXPECT_EQ(GetReadLimit(), 4096u);
  SetReadLimit(0);
  EXPECT_EQ(GetReadLimit(), DefaultReadLimit());
}

TEST(ReadLimit, AFileBeyondItIsRefusedByItsSize) {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  const std::size_t limit = 1 << 20;
  SetReadLimit(limit);
  struct TCase {
    std::string name;
    std::size_t size;
    bool read;
  };
  const TCase cases[] = {
      {"at-the-limit", limit, true},
      {"one-byte-more", limit + 1, false},
      // Sparse: refused at once, without a byte read or a byte of memory taken for it.
      {"sparse-50-GB", std::size_t{50} << 30, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    tree.Write(c.name, "");
    ASSERT_EQ(truncate(tree.Abs(c.name).c_str(), static_cast<off_t>(c.size)), 0);
    kit.ClearLogs();
    if (c.read) {
      EXPECT_EQ(TOSSpecific::CaptureFile(tree.Abs(c.name)).size(), c.size);
      continue;
    }
    const std::string expected = "cannot read " + tree.Abs(c.name) + ": its " +
                                 std::to_string(c.size) + " bytes pass the read limit of " +
                                 std::to_string(limit) + " bytes";
    EXPECT_EQ(FailureOf([&] { TOSSpecific::CaptureFile(tree.Abs(c.name)); }), expected);
    EXPECT_EQ(kit.Messages(ILogger::eWarning), std::vector<std::string>{expected});
    // Existence is no read: the file is still there for the plug-in.
    EXPECT_TRUE(TOSSpecific::FileExists(tree.Abs(c.name)));
  }
}

// A writer appends to the file as soon as the host has begun to read it (inotify reports the
// first read); the host returns the file as it was when it was opened, and the appended bytes
// are there for the next request.
TEST(CaptureFile, ReadsTheSizeTheFileHadWhenItWasOpened) {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  const std::string initial(std::size_t{64} << 20, 'a');
  const std::string appended(std::size_t{4} << 20, 'b');
  const std::string path = tree.Abs("growing");
  tree.Write("growing", initial);

  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_ACCESS), 0);
  std::atomic<bool> appendedWhileReading{false};
  std::atomic<bool> reading{true};
  std::thread writer([&] {
    struct pollfd first = {watch, POLLIN, 0};
    poll(&first, 1, 10'000);  // bounded: without an event the writer appends anyway
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return;
    const bool early = reading;
    if (write(fd, appended.data(), appended.size()) == static_cast<ssize_t>(appended.size()))
      appendedWhileReading = early && reading;
    close(fd);
  });
  const std::string captured = TOSSpecific::CaptureFile(path);
  reading = false;
  writer.join();
  close(watch);

  ASSERT_EQ(captured.size(), initial.size());
  EXPECT_TRUE(captured == initial);
  EXPECT_EQ(TOSSpecific::CaptureFile(path).size(), initial.size() + appended.size());
  if (!appendedWhileReading) std::cout << "note: the append came after the read had ended\n";
}

}  // namespace
