// Rotated log support: the logrotate configuration ("/etc/logrotate.conf" and the one
// directory it includes) read into one rotation record per log file and block, and the text
// of a log's rotated predecessors, oldest first, decompressed through the configured command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

// The rotation parameters of one log file.
struct sLogConf {
  std::string logFile;                   // as spelled in the log file list
  bool compress = false;                 // rotated files are compressed
  std::string oldDir;                    // directory of the rotated files; empty: beside the log
  std::string uncompressCmd = "gunzip";  // writes a compressed file's text to standard output
  std::string compressExt = "gz";        // extension of compressed rotated files, without dot
  std::string extension;                 // stands between the name and the number, without dot
  uint32_t rotate = 0;                   // number of rotated files kept
};

// One block of a logrotate configuration text, as offsets into that text.
struct sLogrotateBlock {
  std::size_t begin = 0;        // the line start where the block begins
  std::size_t headerBegin = 0;  // header: from after the blanks and tabs that begin that line
  std::size_t headerEnd = 0;    //   to the "{" (may span several lines)
  std::size_t bodyBegin = 0;    // body: after the "{"
  std::size_t bodyEnd = 0;      //   to the first "}" after it
  std::size_t end = 0;          // just after that "}", where the next search starts
};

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
  // The texts of the rotated files, from number `rotate` down to 1, joined line-safely.
  std::string ReadRotatedLogData(sLogConf conf);

  // The same texts as ReadRotatedLogData, each ending in a line feed, handed to `take` newest
  // first (number 1 up to `rotate`) until it returns false. Joining, oldest first, every text
  // that `take` would receive gives exactly what ReadRotatedLogData returns, so a caller that
  // needs only the newest lines can stop early and still keep the same lines.
  void ReadRotatedLogDataNewestFirst(const sLogConf& conf,
                                     const std::function<bool(std::string text)>& take);

  // The block search: the first block that begins at or after `from`; "^" holds at `from`
  // only when it is 0 or follows a line feed. A block is what
  // ^[[:blank:]]*([^{|^#]+)[{]([^}]+)[}] matches there (header: group 1, body: group 2);
  // repeated from the previous block's end, it finds every block of the text in time linear
  // in the text, whatever the text holds.
  static bool FindBlock(std::string_view text, std::size_t from, sLogrotateBlock* block);
  // The directory of the first line "include DIR" of the text that ends in a line feed: the
  // rest of the line after the blanks and tabs that follow the word, trailing blanks kept.
  static bool FindIncludeDirectory(std::string_view text, std::string* directory);
  // True when one of the header's words (split at blanks, tabs and line feeds, surrounding
  // double quotes removed) is the path itself or a glob pattern matching it ("*" and "?" do
  // not cross "/").
  static bool HeaderNames(std::string_view header, const std::string& path);

 private:
  // Kept for the collector that hands it over; no message depends on it, since the rotated-log
  // support always writes straight to the core logger.
  [[maybe_unused]] NQORHVX20::TPluginManagerProvider* m_infoHandle = nullptr;
};
