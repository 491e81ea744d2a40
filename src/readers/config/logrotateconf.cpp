#include "readers/config/logrotateconf.h"

#include <fnmatch.h>

#include <algorithm>
#include <array>

#include "readers/textscan.h"

using textscan::IsBlank;
using textscan::SkipBlanks;

namespace {

const char kIncludeWord[] = "include";
const std::string_view kScriptWords[] = {"prerotate", "postrotate", "firstaction", "lastaction",
                                         "preremove"};
const std::string_view kScriptEndWord = "endscript";

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The characters that a block header cannot hold, and the line feed, after which a script
// section may begin: the header runs up to the first of the four others, and only a "{" there
// opens the block.
constexpr std::array<bool, 256> MakeHeaderStops() {
  std::array<bool, 256> stops{};
  stops[static_cast<unsigned char>('{')] = true;
  stops[static_cast<unsigned char>('|')] = true;
  stops[static_cast<unsigned char>('^')] = true;
  stops[static_cast<unsigned char>('#')] = true;
  stops[static_cast<unsigned char>('\n')] = true;
  return stops;
}
constexpr std::array<bool, 256> kHeaderStops = MakeHeaderStops();

std::size_t FindHeaderStop(std::string_view text, std::size_t pos) {
  for (; pos < text.size(); ++pos) {
    if (kHeaderStops[static_cast<unsigned char>(text[pos])]) return pos;
  }
  return std::string_view::npos;
}

// The line's one word between blanks and tabs, or empty when it has none or several.
std::string_view OnlyWord(std::string_view line) {
  const std::size_t begin = SkipBlanks(line, 0, line.size());
  std::size_t end = begin;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  if (SkipBlanks(line, end, line.size()) != line.size()) return std::string_view();
  return line.substr(begin, end - begin);
}

bool IsScriptStart(std::string_view line) {
  // Most lines are decided by their first character, without finding their last word.
  const std::size_t first = SkipBlanks(line, 0, line.size());
  if (first == line.size() || (line[first] != 'p' && line[first] != 'f' && line[first] != 'l'))
    return false;
  const std::string_view word = OnlyWord(line);
  for (const std::string_view script : kScriptWords) {
    if (word == script) return true;
  }
  return false;
}

bool IsScriptEnd(std::string_view line) { return OnlyWord(line) == kScriptEndWord; }

// True when the line that starts at `lineStart` begins a script section; most lines are
// decided by their first character, without finding their end.
bool ScriptStartsAt(std::string_view text, std::size_t lineStart) {
  const std::size_t first = SkipBlanks(text, lineStart, text.size());
  if (first == text.size() || (text[first] != 'p' && text[first] != 'f' && text[first] != 'l'))
    return false;
  return IsScriptStart(text.substr(lineStart, textscan::LineEnd(text, lineStart) - lineStart));
}

// Where the text goes on after the script section that begins at `lineStart`: the start of
// the line after its endscript line (the text's size when that line is the last), or npos
// when the text ends inside the section.
std::size_t AfterScript(std::string_view text, std::size_t lineStart) {
  std::size_t lineEnd = textscan::LineEnd(text, lineStart);
  while (lineEnd < text.size()) {
    lineStart = lineEnd + 1;
    lineEnd = textscan::LineEnd(text, lineStart);
    if (IsScriptEnd(text.substr(lineStart, lineEnd - lineStart))) {
      return lineEnd < text.size() ? lineEnd + 1 : text.size();
    }
  }
  return std::string_view::npos;
}

// The first "}" at or after `pos` that stands outside script sections (which are recognised
// from the line after the one holding `pos`), or npos.
std::size_t FindBodyClose(std::string_view text, std::size_t pos) {
  const std::size_t npos = std::string_view::npos;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '}') return pos;
    if (c != '\n' || !ScriptStartsAt(text, pos + 1)) continue;
    const std::size_t after = AfterScript(text, pos + 1);
    if (after == npos || after >= text.size()) return npos;
    pos = after - 1;  // the line feed before the line after the section
  }
  return npos;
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

// A keyword that runs into another character, or a second word after the value, makes the
// line no directive.
bool ParseDirective(std::string_view line, sLogrotateDirective* directive) {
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

// The non-empty pieces between line feeds, the piece after the last one included; views.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t stop = textscan::LineEnd(text, start);
    if (stop > start) lines.push_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  return lines;
}

// Extensions may be written with their dot, as logrotate itself spells them.
std::string WithoutLeadingDot(std::string_view value) {
  if (!value.empty() && value.front() == '.') value.remove_prefix(1);
  return std::string(value);
}

// A compressor that logrotate is commonly given, with what its files are named and read by.
struct sCompressor {
  std::string_view name;
  const char* extension;
  const char* uncompress;
};
const sCompressor kCompressors[] = {{"gzip", "gz", "gunzip"},
                                    {"pigz", "gz", "gunzip"},
                                    {"bzip2", "bz2", "bunzip2"},
                                    {"xz", "xz", "unxz"},
                                    {"zstd", "zst", "unzstd"}};

// The compressor that a compresscmd value names by its file name, or null.
const sCompressor* KnownCompressor(std::string_view command) {
  const std::size_t slash = command.rfind('/');
  if (slash != std::string_view::npos) command.remove_prefix(slash + 1);
  for (const sCompressor& compressor : kCompressors) {
    if (command == compressor.name) return &compressor;
  }
  return nullptr;
}

// The index of the endscript line of the script section that begins at line `first`, or the
// last line's when the lines end inside it.
std::size_t ScriptEndLine(const std::vector<std::string_view>& lines, std::size_t first) {
  std::size_t end = first + 1;
  while (end < lines.size() && !IsScriptEnd(lines[end])) ++end;
  return end < lines.size() ? end : lines.size() - 1;
}

}  // namespace

bool FindLogrotateBlock(std::string_view text, std::size_t from, sLogrotateBlock* block) {
  const std::size_t npos = std::string_view::npos;
  if (from > text.size()) return false;
  std::size_t lineStart = from;
  if (from > 0 && text[from - 1] != '\n') {
    const std::size_t feed = text.find('\n', from);
    if (feed == npos) return false;
    lineStart = feed + 1;
  }
  // Every line start from which the same stop character is reached shares its fate, and the
  // earliest of them (`headerStart`) begins the block; so each stretch of text is looked at
  // a bounded number of times.
  std::size_t headerStart = lineStart;
  while (lineStart < text.size()) {
    if (ScriptStartsAt(text, lineStart)) {
      lineStart = AfterScript(text, lineStart);
      if (lineStart == npos) return false;
      headerStart = lineStart;
      continue;
    }
    const std::size_t stop = FindHeaderStop(text, lineStart);
    if (stop == npos) return false;
    if (text[stop] == '\n') {  // the header goes on on the next line
      lineStart = stop + 1;
      continue;
    }
    if (text[stop] == '{' && stop > headerStart) {
      const std::size_t close = FindBodyClose(text, stop + 1);
      if (close == npos) return false;  // no "{" further on can be closed either
      if (close > stop + 1) {
        std::size_t headerBegin = SkipBlanks(text, headerStart, stop);
        if (headerBegin == stop) headerBegin = stop - 1;  // a header of blanks keeps one
        block->begin = headerStart;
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
    headerStart = lineStart;
  }
  return false;
}

bool FindLogrotateInclude(std::string_view text, std::string* path) {
  const std::string_view word = kIncludeWord;
  path->clear();
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    const std::size_t lineEnd = textscan::LineEnd(text, lineStart);
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    if (IsScriptStart(line)) {
      lineStart = AfterScript(text, lineStart);
      if (lineStart == std::string_view::npos) return false;
      continue;
    }
    const std::size_t wordBegin = SkipBlanks(line, 0, line.size());
    if (line.substr(wordBegin, word.size()) == word) {
      const std::size_t wordEnd = wordBegin + word.size();
      const std::size_t valueBegin = SkipBlanks(line, wordEnd, line.size());
      std::size_t valueEnd = line.size();
      while (valueEnd > valueBegin && (IsBlank(line[valueEnd - 1]) || line[valueEnd - 1] == '\r'))
        --valueEnd;
      if (valueBegin > wordEnd && valueEnd > valueBegin) {
        *path = std::string(line.substr(valueBegin, valueEnd - valueBegin));
        return true;
      }
    }
    lineStart = lineEnd + 1;
  }
  return false;
}

namespace {

// Hands `visit` each word of a header (split at blanks, tabs and line feeds, surrounding double
// quotes removed) until it returns true; true then.
template <class Visit>
bool AnyHeaderWord(std::string_view header, Visit&& visit) {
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
    if (visit(word)) return true;
  }
  return false;
}

// True when the glob word matches the path. fnmatch sees the word only up to a NUL byte,
// which would make a longer word match, so such a word matches nothing.
bool GlobMatches(std::string_view word, const std::string& path) {
  if (word.find('\0') != std::string_view::npos) return false;
  return fnmatch(std::string(word).c_str(), path.c_str(), FNM_PATHNAME) == 0;
}

// A word with none of these matches exactly the path spelled the same.
bool IsGlobWord(std::string_view word) { return word.find_first_of("*?[\\") != word.npos; }

}  // namespace

bool LogrotateHeaderNames(std::string_view header, const std::string& path) {
  return AnyHeaderWord(
      header, [&path](std::string_view word) { return word == path || GlobMatches(word, path); });
}

TLogrotateFileMatcher::TLogrotateFileMatcher(const std::vector<std::string>& files)
    : m_files(files) {
  for (std::size_t i = 0; i < files.size(); ++i) m_positions[files[i]].push_back(i);
}

std::vector<std::size_t> TLogrotateFileMatcher::FilesNamedBy(std::string_view header) const {
  std::vector<std::size_t> named;
  AnyHeaderWord(header, [&](std::string_view word) {
    const auto found = m_positions.find(word);
    if (found != m_positions.end())
      named.insert(named.end(), found->second.begin(), found->second.end());
    if (IsGlobWord(word)) {
      for (std::size_t i = 0; i < m_files.size(); ++i) {
        if (GlobMatches(word, m_files[i])) named.push_back(i);
      }
    }
    return false;
  });
  std::sort(named.begin(), named.end());
  named.erase(std::unique(named.begin(), named.end()), named.end());
  return named;
}

std::vector<sLogrotateDirective> ReadLogrotateDirectives(std::string_view text) {
  std::vector<sLogrotateDirective> directives;
  const std::vector<std::string_view> lines = Lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (textscan::IsCommentLine(line)) continue;
    if (IsScriptStart(line)) {
      i = ScriptEndLine(lines, i);
      continue;
    }
    if (!EndsInBlockBrace(line) && !BeginsWithBrace(line)) {
      sLogrotateDirective directive;
      if (!ParseDirective(line, &directive)) continue;
      const bool namesBlock = i + 1 < lines.size() && BeginsWithBrace(lines[i + 1]);
      if (!namesBlock) {
        directives.push_back(directive);
        continue;
      }
    }
    std::size_t close = i + 1;
    while (close < lines.size() && !IsClosingLine(lines[close])) {
      if (IsScriptStart(lines[close])) close = ScriptEndLine(lines, close);
      ++close;
    }
    i = close;
  }
  return directives;
}

bool ApplyLogrotateDirective(const sLogrotateDirective& directive, sLogConf* conf) {
  const std::string_view keyword = directive.keyword;
  if (keyword == "compress") {
    conf->compress = true;
  } else if (keyword == "nocompress") {
    conf->compress = false;
  } else if (keyword == "olddir") {
    conf->oldDir = std::string(directive.value);
  } else if (keyword == "uncompresscmd") {
    conf->uncompressCmd = std::string(directive.value);
    conf->uncompressCmdSet = true;
  } else if (keyword == "compressext") {
    conf->compressExt = WithoutLeadingDot(directive.value);
    conf->compressExtSet = true;
  } else if (keyword == "compresscmd") {
    if (const sCompressor* compressor = KnownCompressor(directive.value)) {
      if (!conf->compressExtSet) conf->compressExt = compressor->extension;
      if (!conf->uncompressCmdSet) conf->uncompressCmd = compressor->uncompress;
    }
  } else if (keyword == "extension") {
    conf->extension = WithoutLeadingDot(directive.value);
  } else if (keyword == "dateext") {
    conf->dateExt = true;
  } else if (keyword == "nodateext") {
    conf->dateExt = false;
  } else if (keyword == "dateformat") {
    conf->dateFormat = std::string(directive.value);
  } else if (keyword == "hourly") {
    conf->hourly = true;
  } else if (keyword == "daily" || keyword == "weekly" || keyword == "monthly" ||
             keyword == "yearly") {
    conf->hourly = false;
  } else if (keyword == "rotate") {
    uint32_t number = 0;
    if (!textscan::ToUint32(directive.value, &number)) return false;
    conf->rotate = number;
  }
  return true;
}
