/*
 * Builds the paths of a log's numbered rotations and, in the other direction, reads rotation
 * numbers back from directory entries. RotationNaming splits the log's path into stem and
 * extension ending; RotatedFileName joins them around a number, while RotationListing turns them
 * into a directory and a name to look for. RotationNumbersListed then applies that listing to the
 * entries the caller has read.
 */
#include "readers/names/rotatednames.h"

#include <algorithm>
#include <string_view>

#include "readers/textscan.h"

namespace {

std::string RotationBase(const sLogConf& conf) {
  if (conf.oldDir.empty()) return conf.logFile;
  const std::size_t slash = conf.logFile.rfind('/');
  // Only a log file named relative to the working directory has no "/": its rotated files
  // lie in the old directory as it stands.
  if (slash == std::string::npos) return conf.oldDir + "/" + conf.logFile;
  std::string dir = conf.oldDir;
  // A relative old directory hangs off the log's own: /var/log/app.log with "old" gives
  // /var/log/old/app.log.
  if (dir.front() != '/') dir = conf.logFile.substr(0, slash) + "/" + dir;
  return dir + conf.logFile.substr(slash);
}

bool EndsWith(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

}  // namespace

sRotationNaming RotationNaming(const sLogConf& conf) {
  sRotationNaming naming;
  naming.base = RotationBase(conf);
  naming.stem = naming.base;
  if (!conf.extension.empty()) {
    const std::string ending = "." + conf.extension;
    const std::size_t slash = naming.base.rfind('/');
    // Only the last path component counts, so a file named just ".foo" keeps its whole name as the
    // stem when the extension is foo.
    const std::size_t nameSize =
        slash == std::string::npos ? naming.base.size() : naming.base.size() - slash - 1;
    // The ending must leave something of the name before it.
    if (nameSize > ending.size() && EndsWith(naming.base, ending)) {
      naming.stem.resize(naming.base.size() - ending.size());
      naming.extension = ending;
    }
  }
  return naming;
}

std::string RotatedFileName(const sRotationNaming& naming, uint32_t number) {
  return naming.stem + "." + std::to_string(number) + naming.extension;
}

sRotationListing RotationListing(const sRotationNaming& naming) {
  const std::size_t slash = naming.stem.rfind('/');
  sRotationListing listing;
  if (slash == std::string::npos) {
    listing.directory = ".";
    listing.name = naming.stem;
  } else {
    // The slash stays on, so a stem of "/app" lists "/" and prefix plus entry name gives the full
    // path.
    listing.directory = naming.stem.substr(0, slash + 1);
    listing.pathPrefix = listing.directory;
    listing.name = naming.stem.substr(slash + 1);
  }
  listing.extension = naming.extension;
  return listing;
}

std::vector<uint32_t> RotationNumbersListed(const std::vector<std::string>& entries,
                                            const sLogConf& conf, const sRotationListing& listing) {
  std::vector<uint32_t> numbers;
  const std::string prefix = listing.name + ".";
  const std::string compressedEnding = listing.extension + "." + conf.compressExt;
  for (const std::string& entry : entries) {
    if (entry.compare(0, prefix.size(), prefix) != 0) continue;
    std::size_t end = prefix.size();
    while (end < entry.size() && entry[end] >= '0' && entry[end] <= '9') ++end;
    const std::string_view digits(entry.data() + prefix.size(), end - prefix.size());
    // RotatedFileName never writes leading zeros, so "app.01" could not be rebuilt from its
    // number; this also rules out number 0.
    if (digits.empty() || digits.front() == '0') continue;
    const std::string_view rest(entry.data() + end, entry.size() - end);
    if (rest != listing.extension && !(conf.compress && rest == compressedEnding)) continue;
    uint32_t number = 0;
    // Digits too large for 32 bits are skipped, as are numbers above the configured count.
    if (textscan::ToUint32(digits, &number) && number <= conf.rotate) numbers.push_back(number);
  }
  std::sort(numbers.begin(), numbers.end());
  // app.1 and app.1.gz side by side both yield 1; unique drops only neighbours, hence the sort
  // first.
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}
