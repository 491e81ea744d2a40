// Table cases for the readers that return configuration entries (files and includes): how an
// entry is spelled in a case and printed in a failure, and the check of one table.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "readers/config/configentry.h"
#include "suitehelpers.h"

inline void PrintTo(const sConfigEntry& entry, std::ostream* os) {
  *os << (entry.kind == sConfigEntry::EKind::eFile ? "file " : "include ") << entry.path;
}

namespace configcases {

inline sConfigEntry File(std::string path) { return {sConfigEntry::EKind::eFile, std::move(path)}; }
inline sConfigEntry Include(std::string path) {
  return {sConfigEntry::EKind::eInclude, std::move(path)};
}

struct TCase {
  std::string text;
  TConfigEntries entries;
};

// Each case's text read by `read` gives exactly its entries, in order.
template <class Reader>
void ExpectEntries(Reader read, const std::vector<TCase>& cases) {
  for (const TCase& c : cases) {
    SCOPED_TRACE(hvxkit::Shown(c.text));
    EXPECT_EQ(read(c.text), c.entries);
  }
}

}  // namespace configcases
