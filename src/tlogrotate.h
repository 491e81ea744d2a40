// Rotated log support: reads the logrotate configuration ("/etc/logrotate.conf" and the one
// directory or file it includes, or, without it, the vendor's "/usr/etc/logrotate.conf" with
// the entries of "/etc/logrotate.d" and "/usr/etc/logrotate.d") into one rotation record per
// log file and block, and the texts of a log's rotated predecessors, numbered or dated,
// decompressed through the configured command. The configuration language and the rotated
// files' names are read by the pure readers under readers/; this class makes the host calls
// around them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "readers/config/logrotateconf.h"

class TLogRotate {
 public:
  TLogRotate();
  explicit TLogRotate(NQORHVX20::TPluginManagerProvider* provider);
  ~TLogRotate() = default;

  // One record per pair of a configuration block and a requested file that its header names,
  // in the order found.
  std::vector<sLogConf> GetLogrotateConfigData(std::vector<std::string> files);
  // Applies the directives of the text that stand outside blocks to the record.
  void GetConfigParams(std::string text, sLogConf* conf);
  // Tokens between delimiters, including the piece after the last one; empty pieces dropped.
  std::vector<std::string> MultiStringTok(std::string& text, const char* delimiters);
  // True when the first character other than blanks and tabs is "#".
  bool CommentedCode(const char* line);
  // The texts of the rotated files, oldest first, joined line-safely: numbered ones from
  // number `rotate` down to 1; with dateext, the newest `rotate` dated ones, by the time that
  // their names encode.
  std::string ReadRotatedLogData(sLogConf conf);

  // The same texts as ReadRotatedLogData, each ending in a line feed, handed to `take` newest
  // first (number 1 up to `rotate`, or the newest dated file first) until it returns false.
  // Joining, oldest first, every text that `take` would receive gives exactly what
  // ReadRotatedLogData returns, so a caller that needs only the newest lines can stop early and
  // still keep the same lines.
  void ReadRotatedLogDataNewestFirst(const sLogConf& conf,
                                     const std::function<bool(std::string text)>& take);

 private:
  // The info handle that the collector hands over, kept as the rotated-log support's own data
  // although nothing reads it: its messages always go straight to the core logger.
  [[maybe_unused]] NQORHVX20::TPluginManagerProvider* m_infoHandle = nullptr;
};
