// Rotation records as one line of text each, so that tests compare whole records and a
// failure shows every field.
#pragma once

#include <string>
#include <vector>

#include "readers/names/dateext.h"
#include "tlogrotate.h"

namespace logrotatetest {

// The dated naming shows only when it is on, as its format in force.
inline std::string Describe(const sLogConf& conf) {
  return conf.logFile + " compress=" + (conf.compress ? "1" : "0") + " oldDir=" + conf.oldDir +
         " uncompressCmd=" + conf.uncompressCmd + " compressExt=" + conf.compressExt +
         " extension=" + conf.extension + " rotate=" + std::to_string(conf.rotate) +
         (conf.dateExt ? " dateext=" + DateSuffixFormat(conf) : "");
}

inline std::vector<std::string> DescribeAll(const std::vector<sLogConf>& confs) {
  std::vector<std::string> lines;
  lines.reserve(confs.size());
  for (const sLogConf& conf : confs) lines.push_back(Describe(conf));
  return lines;
}

}  // namespace logrotatetest
