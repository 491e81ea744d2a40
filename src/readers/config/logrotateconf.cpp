#include "readers/config/logrotateconf.h"

#include <fnmatch.h>

#include <array>

#include "readers/textscan.h"

using textscan::IsBlank;
using textscan::SkipBlanks;

namespace {

const char kIncludeWord[] = "include";

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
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
    std::size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) stop = text.size();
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

bool FindLogrotateInclude(std::string_view text, std::string* directory) {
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

bool LogrotateHeaderNames(std::string_view header, const std::string& path) {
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

std::vector<sLogrotateDirective> ReadLogrotateDirectives(std::string_view text) {
  std::vector<sLogrotateDirective> directives;
  const std::vector<std::string_view> lines = Lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (textscan::IsCommentLine(line)) continue;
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
    while (close < lines.size() && !IsClosingLine(lines[close])) ++close;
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
  } else if (keyword == "compressext") {
    conf->compressExt = WithoutLeadingDot(directive.value);
  } else if (keyword == "extension") {
    conf->extension = WithoutLeadingDot(directive.value);
  } else if (keyword == "rotate") {
    uint32_t number = 0;
    if (!textscan::ToUint32(directive.value, &number)) return false;
    conf->rotate = number;
  }
  return true;
}
