// The names that a log's rotated files have under the numbered scheme: NAME.N, or NAME.N.EXT
// when compressed, with an optional extension between name and number and an optional old
// directory. Free of the host: which of them exist is for the caller to find out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "readers/config/logrotateconf.h"

// The path that the rotated files' names begin with: the log file's own path, or its name in
// the old directory (a relative one taken from the log file's directory, as logrotate does),
// then "." and the extension when there is one.
std::string RotationBase(const sLogConf& conf);

// The uncompressed name of rotated file `number`: BASE.N.
std::string RotatedFileName(const std::string& base, uint32_t number);

// The directory to list for the rotated files of `base` ("." for a base without "/", else
// the base up to and including its last "/") and the prefix their entry names begin with
// (the base's last component and ".").
struct sRotationListing {
  std::string directory;
  std::string prefix;
};
sRotationListing RotationListing(const std::string& base);

// The rotation numbers that the directory entries stand for, ascending and each once: entries
// named PREFIX.N, or PREFIX.N.EXT when the log is compressed, N in decimal without leading
// zeros and at most conf.rotate.
std::vector<uint32_t> RotationNumbersListed(const std::vector<std::string>& entries,
                                            const sLogConf& conf, const std::string& prefix);
