// Rotated log support. Every message goes straight to the host's core logger, whether or not
// an info handle was given.
#include "tlogrotate.h"

#include <map>
#include <utility>

#include "readers/config/logrotateconf.h"
#include "readers/names/dateext.h"
#include "readers/names/rotatednames.h"
#include "readers/textscan.h"

using NQORHVX20::ILogger;
using NQORHVX20::THVXException;
using NQORHVX20::TOSSpecific;
using NQORHVX20::TRootObject;

namespace {

const char kMainConfig[] = "/etc/logrotate.conf";
// The vendor's main file, read when the administrator's is missing, and the include
// directories that go with it, the administrator's first.
const char kVendorConfig[] = "/usr/etc/logrotate.conf";
const char* const kVendorIncludeDirs[] = {"/etc/logrotate.d", "/usr/etc/logrotate.d"};

// One included configuration file: its path, and its name as the messages show it.
struct sIncluded {
  std::string path;
  std::string shown;
};

void Log(ILogger::EHVXLogSeverity severity, const std::string& message) {
  TRootObject::GetCoreLogger()->Log(severity, message);
}

// The file name as the uncompress command's argument. A name that begins with "-" (a log
// file named relative to the working directory, like syslog's "-/var/log/x") would be read
// as options; "./" in front names the same file.
std::string AsCommandArgument(const std::string& name) {
  return !name.empty() && name.front() == '-' ? "./" + name : name;
}

void WarnRotated(const std::string& path, const THVXException& error) {
  Log(ILogger::eWarning,
      "Reading rotated log file " + path + " returned exception " + error.GetMessage());
}

std::string CaptureIfExists(const std::string& name) {
  if (TOSSpecific::FileExists(name)) return TOSSpecific::CaptureFile(name);
  return std::string();
}

// Up to this rotate count every number is tried, as configured. Beyond it (a count of
// millions or billions, which no real rotation keeps) one existence test per number would
// stall the collection for hours, so only the numbers that the directory holds are tried.
const uint32_t kExhaustiveRotateLimit = 1000;

// The rotation numbers to try for a log, ascending: 1 to `rotate`, or, for a larger count,
// those that the entries of the rotated files' directory stand for. The same files are found
// either way.
std::vector<uint32_t> RotationNumbers(const sLogConf& conf, const sRotationNaming& naming) {
  std::vector<uint32_t> numbers;
  if (conf.rotate <= kExhaustiveRotateLimit) {
    for (uint32_t number = 1; number <= conf.rotate; ++number) numbers.push_back(number);
    return numbers;
  }
  const sRotationListing listing = RotationListing(naming);
  std::vector<std::string> entries;
  try {
    if (TOSSpecific::DirExists(listing.directory))
      entries = TOSSpecific::ListDir(listing.directory);
  } catch (const THVXException& error) {
    WarnRotated(naming.base, error);
    return numbers;
  }
  return RotationNumbersListed(entries, conf, listing);
}

// A rotated file is complete, so its last line is a line even without a line feed; it must
// not run into the first line of the next text.
void EndLastLine(std::string* text) {
  if (!text->empty() && text->back() != '\n') text->push_back('\n');
}

// The text of rotated file number `number`, ending in a line feed unless empty, or empty when
// no such file exists. A compressed name that does not exist falls back to the name without
// the compression extension, read as it stands: delaycompress leaves the newest rotated file
// uncompressed. Host failures are written as Warnings and give an empty text.
std::string ReadRotatedNumber(const sLogConf& conf, const sRotationNaming& naming,
                              uint32_t number) {
  const std::string name = RotatedFileName(naming, number);
  std::string text;
  if (!conf.compress) {
    try {
      text = CaptureIfExists(name);
    } catch (const THVXException& error) {
      WarnRotated(name, error);
    }
  } else {
    const std::string compressed = name + "." + conf.compressExt;
    bool uncompressedFallback = false;
    try {
      if (TOSSpecific::FileExists(compressed)) {
        text = TOSSpecific::SpawnProcess(conf.uncompressCmd, {"-c", AsCommandArgument(compressed)});
      } else {
        uncompressedFallback = true;
      }
    } catch (const THVXException& error) {
      WarnRotated(naming.base, error);
    }
    if (uncompressedFallback) {
      try {
        text = CaptureIfExists(name);
      } catch (const THVXException& error) {
        WarnRotated(name, error);
      }
    }
  }
  EndLastLine(&text);
  return text;
}

// The dated scheme: the texts of the newest `rotate` regular files among the rotation
// directory's entries that DatedRotations names, newest first, each ending in a line feed
// unless empty, handed to `take` until it returns false. An entry that ends in the
// compression extension goes through the uncompress command, any other is read as it stands.
// Host failures are written as Warnings naming the entry's path (or the directory, when it
// cannot be listed) and give an empty text; a file that failed counts towards `rotate`.
void ReadDatedNewestFirst(const sLogConf& conf, const std::function<bool(std::string text)>& take) {
  if (conf.rotate == 0) return;
  const sRotationListing listing = RotationListing(RotationNaming(conf));
  std::vector<std::string> entries;
  try {
    if (TOSSpecific::DirExists(listing.directory))
      entries = TOSSpecific::ListDir(listing.directory);
  } catch (const THVXException& error) {
    WarnRotated(listing.directory, error);
    return;
  }
  const std::vector<sDatedRotation> rotations = DatedRotations(
      entries, listing.name, listing.extension, conf.compressExt, DateSuffixFormat(conf));
  uint32_t counted = 0;
  for (const sDatedRotation& rotation : rotations) {
    if (counted == conf.rotate) break;
    const std::string path = listing.pathPrefix + rotation.entry;
    std::string text;
    bool regular = true;
    try {
      regular = TOSSpecific::FileExists(path);
      if (regular && rotation.compressed) {
        text = TOSSpecific::SpawnProcess(conf.uncompressCmd, {"-c", AsCommandArgument(path)});
      } else if (regular) {
        text = TOSSpecific::CaptureFile(path);
      }
    } catch (const THVXException& error) {
      WarnRotated(path, error);
    }
    if (!regular) continue;
    ++counted;
    EndLastLine(&text);
    if (!text.empty() && !take(std::move(text))) break;
  }
}

// The included files of an administrator's main text: the entries of the directory that its
// include line names, in the host's order, or the one file that it names.
std::vector<sIncluded> IncludedFiles(const std::string& mainText) {
  std::string includePath;
  FindLogrotateInclude(mainText, &includePath);
  std::vector<sIncluded> included;
  try {
    if (TOSSpecific::DirExists(includePath)) {
      for (std::string& entry : TOSSpecific::ListDir(includePath)) {
        std::string path = includePath;
        path += '/';
        path += entry;
        included.push_back({std::move(path), std::move(entry)});
      }
    } else if (!includePath.empty() && TOSSpecific::FileExists(includePath)) {
      included.push_back({includePath, includePath});
    }
  } catch (const THVXException& error) {
    Log(ILogger::eWarning, "TOSSpecific throws exception " + error.GetMessage());
    included.clear();
  }
  return included;
}

// The included files of the vendor's configuration: the entries of the administrator's and
// the vendor's include directories in name order, an administrator's entry hiding the
// vendor's entry of the same name.
std::vector<sIncluded> VendorIncludedFiles() {
  std::map<std::string, std::string> byName;  // entry name -> path
  for (const char* dir : kVendorIncludeDirs) {
    try {
      if (!TOSSpecific::DirExists(dir)) continue;
      for (const std::string& entry : TOSSpecific::ListDir(dir)) {
        byName.emplace(entry, std::string(dir) + "/" + entry);
      }
    } catch (const THVXException& error) {
      Log(ILogger::eWarning, "TOSSpecific throws exception " + error.GetMessage());
    }
  }
  std::vector<sIncluded> included;
  included.reserve(byName.size());
  for (auto& [name, path] : byName) included.push_back({std::move(path), name});
  return included;
}

}  // namespace

TLogRotate::TLogRotate() = default;

TLogRotate::TLogRotate(NQORHVX20::TPluginManagerProvider* provider) : m_infoHandle(provider) {}

std::vector<std::string> TLogRotate::MultiStringTok(std::string& text, const char* delimiters) {
  return textscan::SplitTokens(text, delimiters != nullptr ? delimiters : "",
                               textscan::ETrailingPiece::eKept);
}

bool TLogRotate::CommentedCode(const char* line) {
  return line != nullptr && textscan::IsCommentLine(line);
}

void TLogRotate::GetConfigParams(std::string text, sLogConf* conf) {
  Log(ILogger::eDebug, "Entering TLogRotate::GetConfigParams routine");
  for (const sLogrotateDirective& directive : ReadLogrotateDirectives(text)) {
    if (!ApplyLogrotateDirective(directive, conf)) {
      Log(ILogger::eWarning,
          "Could not convert to integer rotate value from " + std::string(directive.value));
    }
  }
  Log(ILogger::eDebug, "Exiting TLogRotate::GetConfigParams routine");
}

std::vector<sLogConf> TLogRotate::GetLogrotateConfigData(std::vector<std::string> files) {
  Log(ILogger::eDebug, "Entering TLogRotate::GetLogrotateConfigData routine");

  std::string current;
  bool vendor = false;
  try {
    if (TOSSpecific::FileExists(kMainConfig)) {
      current = TOSSpecific::CaptureFile(kMainConfig);
    } else if (TOSSpecific::FileExists(kVendorConfig)) {
      vendor = true;
      current = TOSSpecific::CaptureFile(kVendorConfig);
    }
  } catch (const THVXException& error) {
    Log(ILogger::eStatus,
        "Reading Logrotate configuration file returned exception " + error.GetMessage());
    current.clear();
  }
  if (current.empty()) return {};

  const std::vector<sIncluded> included = vendor ? VendorIncludedFiles() : IncludedFiles(current);

  sLogConf defaults;
  GetConfigParams(current, &defaults);

  std::vector<sLogConf> result;
  // The search goes on until every requested file has a record, however many records the
  // files have: a file named by two blocks must not leave another file without one.
  const TLogrotateFileMatcher matcher(files);
  std::vector<bool> named(files.size(), false);
  std::size_t unnamed = files.size();
  std::size_t nextEntry = 0;
  for (;;) {
    sLogrotateBlock block;
    std::size_t from = 0;
    while (FindLogrotateBlock(current, from, &block)) {
      const std::string_view header(current.data() + block.headerBegin,
                                    block.headerEnd - block.headerBegin);
      for (const std::size_t i : matcher.FilesNamedBy(header)) {
        sLogConf record = defaults;
        record.logFile = files[i];
        GetConfigParams(current.substr(block.bodyBegin, block.bodyEnd - block.bodyBegin), &record);
        result.push_back(std::move(record));
        if (!named[i]) {
          named[i] = true;
          --unnamed;
        }
      }
      from = block.end;
    }
    if (unnamed == 0) break;

    current.clear();
    while (current.empty() && nextEntry < included.size()) {
      const sIncluded& file = included[nextEntry++];
      try {
        if (TOSSpecific::FileExists(file.path)) current = TOSSpecific::CaptureFile(file.path);
      } catch (const THVXException& error) {
        Log(ILogger::eWarning, "Reading Logrotate configuration file " + file.shown +
                                   " returned exception " + error.GetMessage());
        current.clear();
      }
    }
    if (current.empty()) break;
  }

  Log(ILogger::eDebug, "Exiting TLogRotate::GetLogrotateConfigData routine");
  return result;
}

std::string TLogRotate::ReadRotatedLogData(sLogConf conf) {
  Log(ILogger::eDebug, "Entering TLogRotate::ReadRotatedLogData routine");
  std::string result;
  if (conf.dateExt) {
    std::vector<std::string> texts;
    ReadDatedNewestFirst(conf, [&texts](std::string text) {
      texts.push_back(std::move(text));
      return true;
    });
    for (auto text = texts.rbegin(); text != texts.rend(); ++text) result += *text;
  } else {
    const sRotationNaming naming = RotationNaming(conf);
    const std::vector<uint32_t> numbers = RotationNumbers(conf, naming);
    for (auto number = numbers.rbegin(); number != numbers.rend(); ++number) {
      std::string text = ReadRotatedNumber(conf, naming, *number);
      if (result.empty()) {
        result = std::move(text);
      } else {
        result += text;
      }
    }
  }
  Log(ILogger::eDebug, "Exiting TLogRotate::ReadRotatedLogData routine");
  return result;
}

// The trace texts are fixed: they are those of ReadRotatedLogData, whose texts this reads.
void TLogRotate::ReadRotatedLogDataNewestFirst(const sLogConf& conf,
                                               const std::function<bool(std::string text)>& take) {
  Log(ILogger::eDebug, "Entering TLogRotate::ReadRotatedLogData routine");
  if (conf.dateExt) {
    ReadDatedNewestFirst(conf, take);
  } else {
    const sRotationNaming naming = RotationNaming(conf);
    for (const uint32_t number : RotationNumbers(conf, naming)) {
      std::string text = ReadRotatedNumber(conf, naming, number);
      if (!text.empty() && !take(std::move(text))) break;
    }
  }
  Log(ILogger::eDebug, "Exiting TLogRotate::ReadRotatedLogData routine");
}
