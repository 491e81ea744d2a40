// The names that a log's rotated files have under the numbered scheme: NAME.N, or NAME.N.EXT
// when compressed, in the log's directory or an old directory. A log whose name ends in "."
// and the configured extension keeps that ending after the number (app.foo gives app.1.foo).
// Free of the host: which of them exist is for the caller to find out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "readers/config/logrotateconf.h"

// Where a log's rotated files lie and how their names are built.
struct sRotationNaming {
  // The log's path in its rotation directory: the log file's own path, or its name in the old
  // directory (a relative one taken from the log file's directory, as logrotate does).
  std::string base;
  // The base less its extension ending: what every rotated file's path begins with.
  std::string stem;
  // "." and the extension when the log's name ends with them, else empty; it follows the
  // number (or date) in every rotated file's name.
  std::string extension;
};
sRotationNaming RotationNaming(const sLogConf& conf);

// The uncompressed name of rotated file `number`: STEM.N and the extension ending.
std::string RotatedFileName(const sRotationNaming& naming, uint32_t number);

// The directory to list for a log's rotated files and how its entries are named.
struct sRotationListing {
  std::string directory;   // "." for a stem without "/", else the stem up to its last "/"
  std::string pathPrefix;  // what stands before an entry's name in its path ("" or directory)
  std::string name;        // the stem's last component: every entry's name begins with it
  std::string extension;   // as in sRotationNaming
};
sRotationListing RotationListing(const sRotationNaming& naming);

// The rotation numbers that the directory entries stand for, ascending and each once: entries
// named NAME.N and the extension ending, then "." and the compression extension when the log
// is compressed; N in decimal without leading zeros and at most conf.rotate.
std::vector<uint32_t> RotationNumbersListed(const std::vector<std::string>& entries,
                                            const sLogConf& conf, const sRotationListing& listing);
