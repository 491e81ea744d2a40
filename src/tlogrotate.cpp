// Rotated log support. Every message goes straight to the host's core logger, whether or not
// an info handle was given.
#include "tlogrotate.h"

#include <utility>

#include "readers/config/logrotateconf.h"
#include "readers/names/rotatednames.h"
#include "readers/textscan.h"

using NQORHVX20::ILogger;
using NQORHVX20::THVXException;
using NQORHVX20::TOSSpecific;
using NQORHVX20::TRootObject;

namespace {

const char kMainConfig[] = "/etc/logrotate.conf";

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
// those of the entries of the rotated files' directory named BASE.N or BASE.N.EXT (N without
// leading zeros, at most `rotate`). The same files are found either way.
std::vector<uint32_t> RotationNumbers(const sLogConf& conf, const std::string& base) {
  std::vector<uint32_t> numbers;
  if (conf.rotate <= kExhaustiveRotateLimit) {
    for (uint32_t number = 1; number <= conf.rotate; ++number) numbers.push_back(number);
    return numbers;
  }
  const sRotationListing listing = RotationListing(base);
  std::vector<std::string> entries;
  try {
    if (TOSSpecific::DirExists(listing.directory)) entries = TOSSpecific::ListDir(listing.directory);
  } catch (const THVXException& error) {
    WarnRotated(base, error);
    return numbers;
  }
  return RotationNumbersListed(entries, conf, listing.prefix);
}

// The text of rotated file number `number`, ending in a line feed unless empty, or empty when
// no such file exists. A compressed name that does not exist falls back to the name without
// the compression extension, read as it stands: delaycompress leaves the newest rotated file
// uncompressed. Host failures are written as Warnings and give an empty text.
std::string ReadRotatedNumber(const sLogConf& conf, const std::string& base, uint32_t number) {
  const std::string name = RotatedFileName(base, number);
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
      WarnRotated(base, error);
    }
    if (uncompressedFallback) {
      try {
        text = CaptureIfExists(name);
      } catch (const THVXException& error) {
        WarnRotated(name, error);
      }
    }
  }
  // A rotated file is complete, so its last line is a line even without a line feed; it must
  // not run into the first line of the next text.
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  return text;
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
  try {
    if (TOSSpecific::FileExists(kMainConfig)) current = TOSSpecific::CaptureFile(kMainConfig);
  } catch (const THVXException& error) {
    Log(ILogger::eStatus,
        "Reading Logrotate configuration file returned exception " + error.GetMessage());
    current.clear();
  }
  if (current.empty()) return {};

  std::string includeDir;
  FindLogrotateInclude(current, &includeDir);
  std::vector<std::string> includeList;
  try {
    if (TOSSpecific::DirExists(includeDir)) includeList = TOSSpecific::ListDir(includeDir);
  } catch (const THVXException& error) {
    Log(ILogger::eWarning, "TOSSpecific throws exception " + error.GetMessage());
    includeList.clear();
  }

  sLogConf defaults;
  GetConfigParams(current, &defaults);

  std::vector<sLogConf> result;
  // The search goes on until every requested file has a record, however many records the
  // files have: a file named by two blocks must not leave another file without one.
  std::vector<bool> named(files.size(), false);
  std::size_t unnamed = files.size();
  std::size_t nextEntry = 0;
  for (;;) {
    sLogrotateBlock block;
    std::size_t from = 0;
    while (FindLogrotateBlock(current, from, &block)) {
      const std::string_view header(current.data() + block.headerBegin,
                                    block.headerEnd - block.headerBegin);
      for (std::size_t i = 0; i < files.size(); ++i) {
        if (!LogrotateHeaderNames(header, files[i])) continue;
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
    while (current.empty() && nextEntry < includeList.size()) {
      const std::string& entry = includeList[nextEntry++];
      std::string path = includeDir;
      path += '/';
      path += entry;
      try {
        if (TOSSpecific::FileExists(path)) current = TOSSpecific::CaptureFile(path);
      } catch (const THVXException& error) {
        Log(ILogger::eWarning, "Reading Logrotate configuration file " + entry +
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
  const std::string base = RotationBase(conf);
  std::string result;
  const std::vector<uint32_t> numbers = RotationNumbers(conf, base);
  for (auto number = numbers.rbegin(); number != numbers.rend(); ++number) {
    std::string text = ReadRotatedNumber(conf, base, *number);
    if (result.empty()) {
      result = std::move(text);
    } else {
      result += text;
    }
  }
  Log(ILogger::eDebug, "Exiting TLogRotate::ReadRotatedLogData routine");
  return result;
}

// The trace texts are fixed: they are those of ReadRotatedLogData, whose texts this reads.
void TLogRotate::ReadRotatedLogDataNewestFirst(const sLogConf& conf,
                                               const std::function<bool(std::string text)>& take) {
  Log(ILogger::eDebug, "Entering TLogRotate::ReadRotatedLogData routine");
  const std::string base = RotationBase(conf);
  for (const uint32_t number : RotationNumbers(conf, base)) {
    std::string text = ReadRotatedNumber(conf, base, number);
    if (!text.empty() && !take(std::move(text))) break;
  }
  Log(ILogger::eDebug, "Exiting TLogRotate::ReadRotatedLogData routine");
}
