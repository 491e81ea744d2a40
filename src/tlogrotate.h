// Rotated log support: the logrotate configuration ("/etc/logrotate.conf" and the one
// directory it includes) read into one rotation record per log file and block, and the text
// of a log's rotated predecessors, oldest first, decompressed through the configured command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

// The rotation parameters of one log file.
struct sLogConf {
  std::string logFile;                  // as spelled in the log file list
  bool compress = false;                // rotated files are compressed
  std::string oldDir;                   // directory of the rotated files; empty: beside the log
  std::string uncompressCmd = "gunzip"; // writes a compressed file's text to standard output
  std::string compressExt = "gz";       // extension of compressed rotated files, without dot
  std::string extension;                // stands between the name and the number, without dot
  uint32_t rotate = 0;                  // number of rotated files kept
};

class TLogRotate {
 public:
  TLogRotate();
  explicit TLogRotate(NQORHVX20::TPluginManagerProvider* provider);
  ~TLogRotate();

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

 private:
  NQORHVX20::TPluginManagerProvider* m_infoHandle = nullptr;
};
