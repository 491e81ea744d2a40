/*
 * Resolves an include pattern to either one path or a directory plus glob, then filters the
 * directory's entry names.
 */
#include "readers/config/includepattern.h"

#include <fnmatch.h>

sIncludePattern SplitIncludePattern(std::string_view pattern, std::string_view baseDir) {
  std::string path(pattern);
  if (!path.empty() && path.front() != '/') {
    std::string base(baseDir);
    if (base.empty() || base.back() != '/') base += '/';
    path = base + path;
  }
  sIncludePattern result;
  // Only an empty pattern has no slash here; npos + 1 wraps to 0, giving an empty path.
  const std::size_t slash = path.rfind('/');
  const std::string last = path.substr(slash + 1);
  if (last.find_first_of("*?[") == std::string::npos) {
    result.path = path;
    return result;
  }
  result.directory = slash == 0 ? "/" : path.substr(0, slash);
  result.glob = last;
  return result;
}

bool IncludeEntryTaken(const std::string& entry, const std::string& glob) {
  if (entry.empty() || entry.front() == '.') return false;
  if (glob.empty()) return true;
  // fnmatch sees either text only up to a NUL byte; such a name would match falsely.
  if (entry.find('\0') != std::string::npos || glob.find('\0') != std::string::npos) return false;
  return fnmatch(glob.c_str(), entry.c_str(), 0) == 0;
}
