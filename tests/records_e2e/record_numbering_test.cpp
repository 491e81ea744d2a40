// Record numbers of the real library, loaded with dlopen: they go on from request to request
// while the library stays loaded, and begin at 1 again once it has been unloaded and loaded
// anew.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostkit.h"
#include "recordtree.h"

namespace {

using hvxkit::THostKit;
using hvxkit::TPluginLibrary;
using hvxkit::TTempTree;
using namespace recordtree;

Strings CommittedNumbers(const THostKit& kit) {
  Strings numbers;
  for (const auto& instance : kit.Committed(kRecordClass))
    numbers.push_back(THostKit::Property(*instance, "RecordID"));
  return numbers;
}

TEST(RecordNumberingTest, LivesAsLongAsTheLoadedLibrary) {
  TTempTree tree;
  tree.Write("/etc/syslog.conf", "*.* /var/log/messages\n");
  tree.Write("/var/log/messages", Lines("m", 1, 3));
  TCapVariable cap(std::nullopt);
  THostKit kit;
  kit.SetRoot(tree.Path());
  {
    TPluginLibrary library;
    ASSERT_NE(library.Plugin(), nullptr) << library.Error();
    library.GetData(kit, {kRecordClass});
    library.GetData(kit, {kRecordClass, kRecordClass});
  }
  EXPECT_EQ(CommittedNumbers(kit), (Strings{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  {
    TPluginLibrary library;
    ASSERT_NE(library.Plugin(), nullptr) << library.Error();
    library.GetData(kit, {kRecordClass});
  }
  EXPECT_EQ(CommittedNumbers(kit),
            (Strings{"1", "2", "3", "4", "5", "6", "7", "8", "9", "1", "2", "3"}));
  // Newest first within each request: the first number goes to the last line.
  const auto committed = kit.Committed(kRecordClass);
  EXPECT_EQ(THostKit::Property(*committed[0], "Message"), "m3");
  EXPECT_EQ(THostKit::Property(*committed[9], "Message"), "m3");
}

}  // namespace
