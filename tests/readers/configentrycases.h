// Table cases for the readers that return configuration entries (files and includes): how an
// entry is spelled in a case and printed in a failure, and the check of one table.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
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

// Every prefix of `text` is read, and gives no entry with an empty path.
template <class Reader>
void ExpectEveryPrefixRead(Reader read, std::string_view text) {
  for (std::size_t size = 0; size <= text.size(); ++size) {
    for (const sConfigEntry& entry : read(text.substr(0, size))) {
      EXPECT_FALSE(entry.path.empty()) << size;
    }
  }
}

// Each piece repeated over 256 KiB, unbalanced as it is, and put after each prefix, is read
// to its end: no entry is longer than the text.
template <class Reader>
void ExpectRepeatedPiecesRead(Reader read, const std::vector<std::string>& pieces,
                              const std::vector<std::string>& prefixes) {
  for (const std::string& piece : pieces) {
    std::string repeated;
    while (repeated.size() < (256U << 10)) repeated += piece;
    for (const std::string& prefix : prefixes) {
      SCOPED_TRACE(hvxkit::Shown(prefix + piece));
      const std::string text = prefix + repeated;
      for (const sConfigEntry& entry : read(text)) EXPECT_LE(entry.path.size(), text.size());
    }
  }
}

}  // namespace configcases
