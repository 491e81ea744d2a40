// The plug-in does all its work on the thread that calls it: a whole request over a log large
// enough for any work worth sharing out starts no thread. Every thread the process starts goes
// through pthread_create, which this executable defines in front of the C library's and
// counts; its own executable, so that nothing else of the suites is counted.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <string>
#include <thread>

#include "hostkit.h"
#include "suitehelpers.h"

namespace {

std::atomic<unsigned> gThreadsStarted{0};

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
  using TCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const TCreate next = reinterpret_cast<TCreate>(dlsym(RTLD_NEXT, "pthread_create"));
  ++gThreadsStarted;
  return next(thread, attributes, start, argument);
}
#endif

namespace {

using hvxkit::kAssociationClass;
using hvxkit::kMessageLogClass;
using hvxkit::kRecordClass;

TEST(CallingThreadTest, AWholeRequestOverALargeLogStartsNoThread) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's runtime keeps pthread_create to itself";
#endif
  // 140 000 lines of about 50 bytes: many lines, but a text far below the size from which the
  // host reads a file on several threads of its own.
  constexpr unsigned kLines = 140000;
  std::string text;
  text.reserve(std::size_t{kLines} * 64);
  for (unsigned i = 0; i < kLines; ++i) {
    text += "Dec  9 10:11:12 web01 app[31]: line " + std::to_string(i) + "\n";
  }
  hvxkit::TTempTree tree;
  tree.Write("/etc/syslog.conf", "*.* /var/log/messages\n");
  tree.Write("/var/log/messages", text);
  const hvxkit::TEnvironmentVariable cap("HVX_EVENTLOG_MAX", "1000000");
  hvxkit::THostKit kit;
  kit.SetRoot(tree.Path());
  hvxkit::TPluginLibrary library;
  ASSERT_NE(library.Plugin(), nullptr) << library.Error();
  library.GiveInfoHandle(kit.Provider());

  // The thread count is taken once everything the request needs is loaded.
  std::thread([] {}).join();
  ASSERT_GT(gThreadsStarted.load(), 0u) << "pthread_create is not the one counted";
  const unsigned before = gThreadsStarted.load();
  library.GetData(kit, {kMessageLogClass, kRecordClass, kAssociationClass});

  EXPECT_EQ(gThreadsStarted.load(), before);
  EXPECT_EQ(kit.Committed(kRecordClass).size(), kLines);
  EXPECT_EQ(kit.Committed(kAssociationClass).size(), kLines);
}

}  // namespace
