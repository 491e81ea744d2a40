#include "readers/names/rotatednames.h"

#include <algorithm>
#include <string_view>

#include "readers/textscan.h"

std::string RotationBase(const sLogConf& conf) {
  std::string base;
  if (conf.oldDir.empty()) {
    base = conf.logFile;
  } else {
    const std::size_t slash = conf.logFile.rfind('/');
    if (slash == std::string::npos) {
      // Only a log file named relative to the working directory has no "/": its rotated
      // files lie in the old directory as it stands.
      base = conf.oldDir + "/" + conf.logFile;
    } else {
      std::string dir = conf.oldDir;
      if (dir.front() != '/') dir = conf.logFile.substr(0, slash) + "/" + dir;
      base = dir + conf.logFile.substr(slash);
    }
  }
  if (!conf.extension.empty()) base += "." + conf.extension;
  return base;
}

std::string RotatedFileName(const std::string& base, uint32_t number) {
  return base + "." + std::to_string(number);
}

sRotationListing RotationListing(const std::string& base) {
  const std::size_t slash = base.rfind('/');
  sRotationListing listing;
  listing.directory = slash == std::string::npos ? "." : base.substr(0, slash + 1);
  listing.prefix = (slash == std::string::npos ? base : base.substr(slash + 1)) + ".";
  return listing;
}

std::vector<uint32_t> RotationNumbersListed(const std::vector<std::string>& entries,
                                            const sLogConf& conf, const std::string& prefix) {
  std::vector<uint32_t> numbers;
  const std::string compressedSuffix = "." + conf.compressExt;
  for (const std::string& entry : entries) {
    if (entry.compare(0, prefix.size(), prefix) != 0) continue;
    std::size_t end = prefix.size();
    while (end < entry.size() && entry[end] >= '0' && entry[end] <= '9') ++end;
    const std::string_view digits(entry.data() + prefix.size(), end - prefix.size());
    if (digits.empty() || digits.front() == '0') continue;
    const std::string_view rest(entry.data() + end, entry.size() - end);
    if (!rest.empty() && !(conf.compress && rest == compressedSuffix)) continue;
    uint32_t number = 0;
    if (textscan::ToUint32(digits, &number) && number <= conf.rotate) numbers.push_back(number);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}
