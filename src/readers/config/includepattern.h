// The include patterns of the syslog daemons' configurations ("$IncludeConfig
// /etc/rsyslog.d/*.conf", "@include \"conf.d/*.conf\""): which directory they list and which of
// its entries they take. Free of the host.
#pragma once

#include <string>
#include <string_view>

// A pattern split into what the host is asked: a relative pattern is taken from `baseDir`.
// When the last component holds a glob character ("*", "?" or "["), `directory` is the part
// before it and `glob` that component; otherwise `directory` is empty and `path` is the whole
// pattern, a file or a directory of which every entry is taken.
struct sIncludePattern {
  std::string path;
  std::string directory;
  std::string glob;
};
sIncludePattern SplitIncludePattern(std::string_view pattern, std::string_view baseDir);

// True when a directory entry is taken: it does not begin with "." and, when `glob` is not
// empty, matches it as a shell pattern would.
bool IncludeEntryTaken(const std::string& entry, const std::string& glob);
