#include "readers/config/syslogngconf.h"

#include <string>
#include <utility>

#include "readers/config/configscanner.h"

namespace {

const std::string_view kDestinationWord = "destination";
const std::string_view kBlockWord = "block";
const std::string_view kFileDriver = "file";
const std::string_view kIncludePragma = "include";

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool IsIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

// Reads one configuration text front to back; each step passes over no more than it consumes
// (but for a look past blanks), so the whole read is linear in the text.
class TSyslogNgReader : private TConfigScanner {
 public:
  explicit TSyslogNgReader(std::string_view text) : TConfigScanner(text) {}

  TConfigEntries Read() {
    while (m_pos < m_text.size()) ReadToken();
    return TakeEntries();
  }

 private:
  // The position after the string whose opening quote is at `pos`, and its value when asked:
  // a single-quoted string is taken literally; in a double-quoted one, \" and \\ are undone.
  // A string that never closes runs to the text's end and has no value.
  std::size_t AfterString(std::size_t pos, std::string* value) const {
    if (m_text[pos] == '\'') {
      const std::size_t end = m_text.find('\'', pos + 1);
      if (end == std::string_view::npos) return m_text.size();
      if (value != nullptr) value->assign(m_text.substr(pos + 1, end - pos - 1));
      return end + 1;
    }
    return AfterEscapedString(pos, "\"\\", value);
  }

  std::size_t SkipSpaceAndComments(std::size_t pos) const {
    while (pos < m_text.size()) {
      if (IsSpace(m_text[pos])) {
        ++pos;
      } else if (m_text[pos] == '#') {
        pos = LineEnd(pos);
      } else {
        break;
      }
    }
    return pos;
  }

  void ReadToken() {
    const char c = m_text[m_pos];
    if (IsSpace(c)) {
      ++m_pos;
      return;
    }
    if (c == '#') {
      m_pos = LineEnd(m_pos);
      return;
    }
    if (IsIdentifierChar(c)) {
      ReadIdentifier();
      return;
    }
    m_afterBlock = false;
    if (c == '"' || c == '\'') {
      // A destination's name may be a string; anything else in a string is a value.
      m_pos = AfterString(m_pos, nullptr);
      return;
    }
    ++m_pos;
    switch (c) {
      case '@':
        ReadPragma();
        break;
      case '{':
        if (m_destinationNamed && m_destinationDepth == 0) m_destinationDepth = m_braceDepth + 1;
        m_destinationNamed = false;
        ++m_braceDepth;
        break;
      case '}':
        if (m_braceDepth > 0) --m_braceDepth;
        if (m_braceDepth < m_destinationDepth) m_destinationDepth = 0;
        m_parenDepth = 0;
        m_destinationNamed = false;
        break;
      case ';':
        m_parenDepth = 0;
        m_destinationNamed = false;
        break;
      case '(':
        ++m_parenDepth;
        m_destinationNamed = false;
        break;
      case ')':
        if (m_parenDepth > 0) --m_parenDepth;
        break;
      default:
        m_destinationNamed = false;
    }
  }

  void ReadIdentifier() {
    const std::size_t start = m_pos;
    while (Has(m_pos) && IsIdentifierChar(m_text[m_pos])) ++m_pos;
    const std::string_view word = m_text.substr(start, m_pos - start);
    const bool afterBlock = m_afterBlock;
    m_afterBlock = word == kBlockWord;
    if (m_parenDepth != 0) return;
    if (word == kDestinationWord) {
      m_destinationNamed = !afterBlock;
    } else if (word == kFileDriver && m_destinationDepth != 0) {
      ReadFileDriver();
    }
  }

  // A file() driver inside a destination: its first argument, when a plain string, is a file.
  void ReadFileDriver() {
    std::size_t pos = SkipSpaceAndComments(m_pos);
    if (At(pos) != '(') return;
    ++m_parenDepth;
    pos = SkipSpaceAndComments(pos + 1);
    m_pos = pos;
    if (At(pos) != '"' && At(pos) != '\'') return;
    std::string path;
    m_pos = AfterString(pos, &path);
    if (path.empty() || path.find_first_of("$`") != std::string::npos) return;
    Add(sConfigEntry::EKind::eFile, std::move(path));
  }

  // A pragma after its "@": an include gives its pattern; the others last to the line end.
  void ReadPragma() {
    const std::size_t start = m_pos;
    while (Has(m_pos) && IsIdentifierChar(m_text[m_pos])) ++m_pos;
    if (m_text.substr(start, m_pos - start) != kIncludePragma) {
      m_pos = LineEnd(m_pos);
      return;
    }
    std::size_t pos = m_pos;
    while (pos < m_text.size() && (m_text[pos] == ' ' || m_text[pos] == '\t')) ++pos;
    std::string pattern;
    if (At(pos) == '"' || At(pos) == '\'') {
      m_pos = AfterString(pos, &pattern);
    } else {
      std::size_t stop = pos;
      while (stop < m_text.size() && !IsSpace(m_text[stop]) && m_text[stop] != ';' &&
             m_text[stop] != '#') {
        ++stop;
      }
      pattern.assign(m_text.substr(pos, stop - pos));
      m_pos = stop;
    }
    if (!pattern.empty()) Add(sConfigEntry::EKind::eInclude, std::move(pattern));
  }

  std::size_t m_braceDepth = 0;
  std::size_t m_parenDepth = 0;
  // The brace depth inside the body of the destination being read, or 0 outside any.
  std::size_t m_destinationDepth = 0;
  // A "destination" keyword (and maybe its name) was read, and its body may open next.
  bool m_destinationNamed = false;
  // The previous token was the word "block", so a destination after it is a definition.
  bool m_afterBlock = false;
};

}  // namespace

TConfigEntries ReadSyslogNgConf(std::string_view text) { return TSyslogNgReader(text).Read(); }
