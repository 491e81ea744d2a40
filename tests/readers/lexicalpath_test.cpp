// The lexical spelling of a path that the collector lists candidates in: separators merged,
// "." dropped, a final slash dropped, ".." kept as it stands.
#include <gtest/gtest.h>

#include <string>

#include "readers/lexicalpath.h"

namespace {

TEST(LexicalPathTest, NormalSpelling) {
  const struct {
    std::string path;
    std::string normal;
  } cases[] = {
      {"/var/log/messages", "/var/log/messages"},
      {"/var/log//messages", "/var/log/messages"},
      {"//var///log/messages", "/var/log/messages"},
      {"/var/log/messages/", "/var/log/messages"},
      {"/var/log/messages//", "/var/log/messages"},
      {"/var/./log/././messages", "/var/log/messages"},
      {"/var/log/messages/.", "/var/log/messages"},
      {"/var/log/../log/messages", "/var/log/../log/messages"},
      {"/var//log/..//log/./messages/", "/var/log/../log/messages"},
      {"/../x", "/../x"},
      {"/var/log/.hidden", "/var/log/.hidden"},
      {"/var/log/...", "/var/log/..."},
      {"/var/log/x.", "/var/log/x."},
      {"/var/log/a\\b", "/var/log/a\\b"},
      {"/", "/"},
      {"//./", "/"},
      {"var//log/./x/", "var/log/x"},
      {"./x", "x"},
      {"./", "."},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LexicallyNormalPath(c.path), c.normal);
  }
}

}  // namespace
