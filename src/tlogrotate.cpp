// Rotated log support. Every message goes straight to the host's core logger, whether or not
// an info handle was given.
//
// The configuration is scanned by hand rather than with regular expressions: a backtracking
// matcher needs time quadratic in the text on some inputs (a "{" line without a following
// "}", long runs of header lines) and then gives up with an exception that would end the
// whole record collection. Each scanner below finds exactly what the expression named in its
// comment finds on ordinary text (line feeds as the only line ends, blanks and tabs as the
// only blanks) and runs in time linear in its input.
#include "tlogrotate.h"

#include <fnmatch.h>

#include <algorithm>
#include <array>
#include <utility>

using NQORHVX20::ILogger;
using NQORHVX20::THVXException;
using NQORHVX20::TOSSpecific;
using NQORHVX20::TRootObject;

namespace {

const char kMainConfig[] = "/etc/logrotate.conf";
const char kIncludeWord[] = "include";

void Log(ILogger::EHVXLogSeverity severity, const std::string& message) {
  TRootObject::GetCoreLogger()->Log(severity, message);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::size_t SkipBlanks(std::string_view text, std::size_t pos, std::size_t end) {
  while (pos < end && IsBlank(text[pos])) ++pos;
  return pos;
}

// The characters that a block header cannot hold: the header runs up to the first of them,
// and only a "{" there opens the block.
constexpr std::array<bool, 256> MakeHeaderStops() {
  std::array<bool, 256> stops{};
  stops[static_cast<unsigned char>('{')] = true;
  stops[static_cast<unsigned char>('|')] = true;
  stops[static_cast<unsigned char>('^')] = true;
  stops[static_cast<unsigned char>('#')] = true;
  return stops;
}
constexpr std::array<bool, 256> kHeaderStops = MakeHeaderStops();

std::size_t FindHeaderStop(std::string_view text, std::size_t pos) {
  for (; pos < text.size(); ++pos) {
    if (kHeaderStops[static_cast<unsigned char>(text[pos])]) return pos;
  }
  return std::string_view::npos;
}

// The whole line matches [[:blank:]]*([^{]+)[{]: its only "{" is its last character and
// something stands before it.
bool EndsInBlockBrace(std::string_view line) {
  return line.size() >= 2 && line.back() == '{' && line.find('{') == line.size() - 1;
}

// The first character other than blanks and tabs is "{": the opening line of a block whose
// names stand on the lines before it.
bool BeginsWithBrace(std::string_view line) {
  std::size_t pos = SkipBlanks(line, 0, line.size());
  return pos < line.size() && line[pos] == '{';
}

// The whole line matches [[:blank:]]*[}].
bool IsClosingLine(std::string_view line) {
  std::size_t pos = SkipBlanks(line, 0, line.size());
  return pos + 1 == line.size() && line[pos] == '}';
}

struct sDirective {
  std::string_view keyword;
  std::string_view value;
};

// A directive line: blanks and tabs, a keyword of word characters, optionally blanks or tabs
// and one value of non-blank characters, then only blanks and tabs. A keyword that runs into
// another character, or a second word after the value, makes the line no directive.
bool ParseDirective(std::string_view line, sDirective* directive) {
  const std::size_t end = line.size();
  std::size_t pos = SkipBlanks(line, 0, end);
  const std::size_t keywordBegin = pos;
  while (pos < end && IsWordChar(line[pos])) ++pos;
  if (pos == keywordBegin) return false;
  directive->keyword = line.substr(keywordBegin, pos - keywordBegin);
  directive->value = std::string_view();
  std::size_t valueBegin = SkipBlanks(line, pos, end);
  if (valueBegin == end) return true;
  if (valueBegin == pos) return false;
  pos = valueBegin;
  while (pos < end && !IsBlank(line[pos])) ++pos;
  directive->value = line.substr(valueBegin, pos - valueBegin);
  return SkipBlanks(line, pos, end) == end;
}

// Decimal digits only, at most 4294967295 (leading zeros allowed).
bool ToUint32(std::string_view text, uint32_t* number) {
  if (text.empty()) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > UINT32_MAX) return false;
  }
  *number = static_cast<uint32_t>(value);
  return true;
}

// Extensions may be written with their dot, as logrotate itself spells them.
std::string WithoutLeadingDot(std::string_view value) {
  if (!value.empty() && value.front() == '.') value.remove_prefix(1);
  return std::string(value);
}

void ApplyDirective(const sDirective& directive, sLogConf* conf) {
  const std::string_view keyword = directive.keyword;
  if (keyword == "compress") {
    conf->compress = true;
  } else if (keyword == "nocompress") {
    conf->compress = false;
  } else if (keyword == "olddir") {
    conf->oldDir = std::string(directive.value);
  } else if (keyword == "uncompresscmd") {
    conf->uncompressCmd = std::string(directive.value);
  } else if (keyword == "compressext") {
    conf->compressExt = WithoutLeadingDot(directive.value);
  } else if (keyword == "extension") {
    conf->extension = WithoutLeadingDot(directive.value);
  } else if (keyword == "rotate") {
    uint32_t number = 0;
    if (ToUint32(directive.value, &number)) {
      conf->rotate = number;
    } else {
      Log(ILogger::eWarning,
          "Could not convert to integer rotate value from " + std::string(directive.value));
    }
  }
}

// The path that the rotated files' names begin with: the log file's own path, or its name in
// the old directory (a relative one taken from the log file's directory, as logrotate does),
// then the extension.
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

// The text of rotated file number `number`, ending in a line feed unless empty, or empty when
// no such file exists. A compressed name that does not exist falls back to the name without
// the compression extension, read as it stands: delaycompress leaves the newest rotated file
// uncompressed. Host failures are written as Warnings and give an empty text.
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
  const std::size_t slash = base.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : base.substr(0, slash + 1);
  const std::string prefix = (slash == std::string::npos ? base : base.substr(slash + 1)) + ".";
  std::vector<std::string> entries;
  try {
    if (TOSSpecific::DirExists(dir)) entries = TOSSpecific::ListDir(dir);
  } catch (const THVXException& error) {
    WarnRotated(base, error);
    return numbers;
  }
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
    if (ToUint32(digits, &number) && number <= conf.rotate) numbers.push_back(number);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

std::string ReadRotatedNumber(const sLogConf& conf, const std::string& base, uint32_t number) {
  const std::string name = base + "." + std::to_string(number);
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
  std::vector<std::string> tokens;
  const char* set = delimiters ? delimiters : "";
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t stop = text.find_first_of(set, start);
    if (stop == std::string::npos) stop = text.size();
    if (stop > start) tokens.emplace_back(text, start, stop - start);
    start = stop + 1;
  }
  return tokens;
}

bool TLogRotate::CommentedCode(const char* line) {
  if (!line) return false;
  while (IsBlank(*line)) ++line;
  return *line == '#';
}

void TLogRotate::GetConfigParams(std::string text, sLogConf* conf) {
  Log(ILogger::eDebug, "Entering TLogRotate::GetConfigParams routine");
  const std::vector<std::string> lines = MultiStringTok(text, "\n");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (CommentedCode(line.c_str())) continue;
    if (!EndsInBlockBrace(line) && !BeginsWithBrace(line)) {
      sDirective directive;
      if (!ParseDirective(line, &directive)) continue;
      // A directive-shaped line right before a line that opens with "{" is the name of that
      // block (logrotate's "name" then "{" layout), not a directive.
      const bool namesBlock = i + 1 < lines.size() && BeginsWithBrace(lines[i + 1]);
      if (!namesBlock) {
        ApplyDirective(directive, conf);
        continue;
      }
    }
    std::size_t close = i + 1;
    while (close < lines.size() && !IsClosingLine(lines[close])) ++close;
    i = close;
  }
  Log(ILogger::eDebug, "Exiting TLogRotate::GetConfigParams routine");
}

bool TLogRotate::FindBlock(std::string_view text, std::size_t from, sLogrotateBlock* block) {
  const std::size_t npos = std::string_view::npos;
  if (from > text.size()) return false;
  std::size_t lineStart = from;
  if (from > 0 && text[from - 1] != '\n') {
    const std::size_t feed = text.find('\n', from);
    if (feed == npos) return false;
    lineStart = feed + 1;
  }
  // Every line start from which the same stop character is reached shares its fate, and the
  // earliest of them begins the block; so each stretch of text is looked at once.
  while (lineStart < text.size()) {
    const std::size_t stop = FindHeaderStop(text, lineStart);
    if (stop == npos) return false;
    if (text[stop] == '{' && stop > lineStart) {
      const std::size_t close = text.find('}', stop + 1);
      if (close == npos) return false;  // no "{" further on can be closed either
      if (close > stop + 1) {
        std::size_t headerBegin = SkipBlanks(text, lineStart, stop);
        if (headerBegin == stop) headerBegin = stop - 1;  // a header of blanks keeps one
        block->begin = lineStart;
        block->headerBegin = headerBegin;
        block->headerEnd = stop;
        block->bodyBegin = stop + 1;
        block->bodyEnd = close;
        block->end = close + 1;
        return true;
      }
    }
    const std::size_t feed = text.find('\n', stop);
    if (feed == npos) return false;
    lineStart = feed + 1;
  }
  return false;
}

bool TLogRotate::FindIncludeDirectory(std::string_view text, std::string* directory) {
  // The first line matching ^[[:blank:]]*include[[:blank:]]+([^\n]+)[\n].
  const std::string_view word = kIncludeWord;
  directory->clear();
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    const std::size_t feed = text.find('\n', lineStart);
    if (feed == std::string_view::npos) return false;  // a last line without line feed
    const std::size_t wordBegin = SkipBlanks(text, lineStart, feed);
    if (text.substr(wordBegin, word.size()) == word) {
      const std::size_t blanksBegin = wordBegin + word.size();
      const std::size_t rest = SkipBlanks(text, blanksBegin, feed);
      const std::size_t blanks = rest - blanksBegin;
      if (blanks >= 1 && rest < feed) {
        *directory = std::string(text.substr(rest, feed - rest));
        return true;
      }
      if (blanks >= 2) {  // only blanks follow: the last of them is the rest of the line
        *directory = std::string(text.substr(feed - 1, 1));
        return true;
      }
    }
    lineStart = feed + 1;
  }
  return false;
}

bool TLogRotate::HeaderNames(std::string_view header, const std::string& path) {
  std::size_t pos = 0;
  while (pos < header.size()) {
    const std::size_t begin = header.find_first_not_of(" \t\n", pos);
    if (begin == std::string_view::npos) break;
    std::size_t end = header.find_first_of(" \t\n", begin);
    if (end == std::string_view::npos) end = header.size();
    pos = end;
    std::string_view word = header.substr(begin, end - begin);
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
      word = word.substr(1, word.size() - 2);
    }
    if (word == path) return true;
    // fnmatch sees the word only up to a NUL byte, which would make a longer word match.
    if (word.find('\0') != std::string_view::npos) continue;
    if (fnmatch(std::string(word).c_str(), path.c_str(), FNM_PATHNAME) == 0) return true;
  }
  return false;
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
  FindIncludeDirectory(current, &includeDir);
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
    while (FindBlock(current, from, &block)) {
      const std::string_view header(current.data() + block.headerBegin,
                                    block.headerEnd - block.headerBegin);
      for (std::size_t i = 0; i < files.size(); ++i) {
        if (!HeaderNames(header, files[i])) continue;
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
