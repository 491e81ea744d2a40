// What the readers of today's syslog daemon configurations find in one configuration text:
// the files its rules write to and the includes that bring in further texts, in the order in
// which they stand.
#pragma once

#include <string>
#include <vector>

struct sConfigEntry {
  enum class EKind {
    eFile,     // `path` is a file that a rule writes to, as written (a "-" mark removed)
    eInclude,  // `path` is an include pattern: a file, a directory, or a glob in its last part
  };
  EKind kind = EKind::eFile;
  std::string path;

  bool operator==(const sConfigEntry& other) const {
    return kind == other.kind && path == other.path;
  }
};

using TConfigEntries = std::vector<sConfigEntry>;
