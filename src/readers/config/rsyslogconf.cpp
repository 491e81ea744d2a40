#include "readers/config/rsyslogconf.h"

#include <algorithm>
#include <string>
#include <utility>

#include "readers/config/configscanner.h"
#include "readers/textscan.h"

using textscan::IsBlank;

namespace {

const std::string_view kIncludeConfigDirective = "$includeconfig";
const std::string_view kFileModulePrefix = ":omfile:";
const std::string_view kFileModule = "omfile";

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `text` equals `lower` (written in lower case) but for the case of its letters.
bool EqualsNoCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (Lower(text[i]) != lower[i]) return false;
  }
  return true;
}

// The characters of a statement's first word: a selector ("*.=info;mail.!err"), a keyword,
// a statement name before "(" or a user name.
bool IsWordChar(char c) {
  return IsAlnum(c) || c == '_' || c == '*' || c == '.' || c == ',' || c == ';' || c == '!' ||
         c == '=' || c == '-';
}

bool IsWordStart(char c) { return IsAlnum(c) || c == '_' || c == '*'; }

// The characters that may follow a statement's first word directly.
bool IsWordEnd(char c) {
  return IsSpace(c) || c == '(' || c == '{' || c == '}' || c == '\\' || c == '#' || c == '&';
}

// The characters of a parameter name ("SysSock.Use") or a property name.
bool IsNameChar(char c) { return IsAlnum(c) || c == '_' || c == '.' || c == '-'; }

// The characters of a word inside an expression: "$.then" or "$!x-then" are no "then".
bool IsExpressionWordChar(char c) {
  return IsAlnum(c) || c == '_' || c == '$' || c == '!' || c == '.' || c == '-';
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Reads one configuration text front to back; each step passes over no more than it consumes
// (but for a look past blanks), so the whole read is linear in the text.
class TRsyslogReader : private TConfigScanner {
 public:
  explicit TRsyslogReader(std::string_view text) : TConfigScanner(text) {}

  TConfigEntries Read() {
    while (m_pos < m_text.size()) ReadStatement();
    return TakeEntries();
  }

 private:
  // The position after the "*/" that closes the comment opening at `pos`, or the text's end.
  std::size_t AfterBlockComment(std::size_t pos) const {
    const std::size_t end = m_text.find("*/", pos + 2);
    return end == std::string_view::npos ? m_text.size() : end + 2;
  }

  bool IsBlockCommentAt(std::size_t pos) const { return At(pos) == '/' && At(pos + 1) == '*'; }

  // The string whose opening quote is at `pos` (AfterEscapedString): a backslash before either
  // quote or a backslash stands for that character.
  std::size_t AfterString(std::size_t pos, std::string* value) const {
    return AfterEscapedString(pos, "\"'\\", value);
  }

  // The first position at or after `pos` that is no white space and opens no comment.
  std::size_t SkipSpaceAndComments(std::size_t pos) const {
    while (pos < m_text.size()) {
      const char c = m_text[pos];
      if (IsSpace(c)) {
        ++pos;
      } else if (c == '#') {
        pos = LineEnd(pos);
      } else if (IsBlockCommentAt(pos)) {
        pos = AfterBlockComment(pos);
      } else {
        break;
      }
    }
    return pos;
  }

  void ReadStatement() {
    const char c = m_text[m_pos];
    // Braces, "&" and a continuing backslash only join what stands around them; every action
    // counts whichever filter it belongs to.
    if (IsSpace(c) || c == '{' || c == '}' || c == '&' || c == '\\') {
      ++m_pos;
    } else if (IsBlockCommentAt(m_pos)) {
      m_pos = AfterBlockComment(m_pos);
    } else if (c == '/') {
      ReadPathAction(m_pos);
    } else if (c == '-' && At(m_pos + 1) == '/' && !IsBlockCommentAt(m_pos + 1)) {
      ReadPathAction(m_pos + 1);
    } else if (c == '$') {
      ReadDirective();
    } else if (c == ':') {
      ReadColonForm();
    } else if (IsWordStart(c)) {
      ReadWord();
    } else {
      // A "#" comment, or an action of one line that names no file: "@host", "|pipe",
      // "?Template", "~", "^program", ...
      m_pos = LineEnd(m_pos);
    }
  }

  // A path action whose "/" is at `pos`; the rest of its line is its options.
  void ReadPathAction(std::size_t pos) {
    const std::size_t end = std::min(m_text.find_first_of("; \t\r\n", pos), m_text.size());
    Add(sConfigEntry::EKind::eFile, std::string(m_text.substr(pos, end - pos)));
    m_pos = LineEnd(end);
  }

  // A "$" directive, one line long.
  void ReadDirective() {
    const std::size_t end = LineEnd(m_pos);
    std::size_t pos = m_pos + 1;
    while (pos < end && (IsAlnum(m_text[pos]) || m_text[pos] == '_')) ++pos;
    const std::string_view name = m_text.substr(m_pos, pos - m_pos);
    m_pos = end;
    if (!EqualsNoCase(name, kIncludeConfigDirective)) return;
    if (pos < end && !IsBlank(m_text[pos]) && m_text[pos] != '\r') return;
    pos = textscan::SkipBlanks(m_text, pos, end);
    std::size_t stop = pos;
    while (stop < end && !IsBlank(m_text[stop]) && m_text[stop] != '\r') ++stop;
    if (stop > pos) Add(sConfigEntry::EKind::eInclude, std::string(m_text.substr(pos, stop - pos)));
  }

  // A property filter (':msg, contains, "x"'), after which an action follows, or an action
  // named by its module (":omusrmsg:*", ":omfile:/path").
  void ReadColonForm() {
    std::size_t after = 0;
    if (IsPropertyFilter(m_pos + 1, &after)) {
      m_pos = after;
      return;
    }
    if (EqualsNoCase(m_text.substr(m_pos, kFileModulePrefix.size()), kFileModulePrefix)) {
      std::size_t pos = m_pos + kFileModulePrefix.size();
      if (At(pos) == '-') ++pos;
      if (At(pos) == '/' && !IsBlockCommentAt(pos)) {
        ReadPathAction(pos);
        return;
      }
    }
    m_pos = LineEnd(m_pos);
  }

  // Whether ":PROPERTY, OPERATION, "VALUE"" starts at `pos` (after the colon), and then the
  // position after its value.
  bool IsPropertyFilter(std::size_t pos, std::size_t* after) const {
    auto skipBlanks = [this](std::size_t p) {
      return textscan::SkipBlanks(m_text, p, m_text.size());
    };
    auto skipName = [this](std::size_t p) {
      while (Has(p) && (IsNameChar(m_text[p]) || m_text[p] == '$' || m_text[p] == '!')) ++p;
      return p;
    };
    pos = skipBlanks(pos);
    std::size_t end = skipName(pos);
    if (end == pos) return false;
    pos = skipBlanks(end);
    if (At(pos) != ',') return false;
    pos = skipBlanks(pos + 1);
    end = skipName(pos);
    if (end == pos) return false;
    pos = skipBlanks(end);
    if (At(pos) != ',') return false;
    pos = skipBlanks(pos + 1);
    if (!Has(pos) || !IsQuote(m_text[pos])) return false;
    *after = AfterString(pos, nullptr);
    return true;
  }

  // A statement that starts with a word: a selector or keyword, after which its action or
  // block follows as further statements; "if", whose expression is passed over; set and its
  // kin up to their ";"; or a name(...) statement.
  void ReadWord() {
    const std::size_t start = m_pos;
    while (Has(m_pos) && IsWordChar(m_text[m_pos])) ++m_pos;
    const std::string_view word = m_text.substr(start, m_pos - start);
    if (EqualsNoCase(word, "if")) {
      SkipToThen();
      return;
    }
    if (EqualsNoCase(word, "set") || EqualsNoCase(word, "unset") || EqualsNoCase(word, "reset")) {
      SkipPastSemicolon();
      return;
    }
    const std::size_t paren = textscan::SkipBlanks(m_text, m_pos, m_text.size());
    if (At(paren) == '(') {
      m_pos = paren + 1;
      ReadParameters(word);
      return;
    }
    // A word that runs on into other characters ("var/log/x", "user@host") is an action of
    // its own line that names no file.
    if (Has(m_pos) && !IsWordEnd(m_text[m_pos])) m_pos = LineEnd(m_pos);
  }

  // Moves past the word "then" that ends an "if" expression, passing over strings and
  // comments, or to the end of the text.
  void SkipToThen() {
    std::size_t pos = m_pos;
    while (pos < m_text.size()) {
      const char c = m_text[pos];
      if (IsQuote(c)) {
        pos = AfterString(pos, nullptr);
      } else if (c == '#') {
        pos = LineEnd(pos);
      } else if (IsBlockCommentAt(pos)) {
        pos = AfterBlockComment(pos);
      } else if (IsExpressionWordChar(c)) {
        const std::size_t start = pos;
        while (pos < m_text.size() && IsExpressionWordChar(m_text[pos])) ++pos;
        if (EqualsNoCase(m_text.substr(start, pos - start), "then")) break;
      } else {
        ++pos;
      }
    }
    m_pos = pos;
  }

  void SkipPastSemicolon() {
    std::size_t pos = m_pos;
    while (pos < m_text.size() && m_text[pos] != ';') {
      if (IsQuote(m_text[pos])) {
        pos = AfterString(pos, nullptr);
      } else if (IsBlockCommentAt(pos)) {
        pos = AfterBlockComment(pos);
      } else {
        ++pos;
      }
    }
    m_pos = std::min(pos + 1, m_text.size());
  }

  // The value of a parameter at `m_pos`: a string, an array (passed over, valued empty) or a
  // bare word.
  std::string ReadValue() {
    std::string value;
    if (!Has(m_pos)) return value;
    const char c = m_text[m_pos];
    if (IsQuote(c)) {
      m_pos = AfterString(m_pos, &value);
    } else if (c == '[') {
      while (Has(m_pos) && m_text[m_pos] != ']') {
        m_pos = IsQuote(m_text[m_pos]) ? AfterString(m_pos, nullptr) : m_pos + 1;
      }
      if (Has(m_pos)) ++m_pos;
    } else {
      const std::size_t start = m_pos;
      while (Has(m_pos) && !IsSpace(m_text[m_pos]) && m_text[m_pos] != ')') ++m_pos;
      value.assign(m_text.substr(start, m_pos - start));
    }
    return value;
  }

  // The parameters of `statement`(...), from after its "(" to past its ")"; an action writing
  // to a file and an include of files give their entries.
  void ReadParameters(std::string_view statement) {
    std::string type;
    std::string file;
    bool haveType = false;
    bool haveFile = false;
    while (true) {
      m_pos = SkipSpaceAndComments(m_pos);
      if (!Has(m_pos)) break;
      const char c = m_text[m_pos];
      if (c == ')') {
        ++m_pos;
        break;
      }
      if (!IsNameChar(c)) {
        m_pos = IsQuote(c) ? AfterString(m_pos, nullptr) : m_pos + 1;
        continue;
      }
      const std::size_t start = m_pos;
      while (Has(m_pos) && IsNameChar(m_text[m_pos])) ++m_pos;
      const std::string_view name = m_text.substr(start, m_pos - start);
      m_pos = SkipSpaceAndComments(m_pos);
      if (At(m_pos) != '=') continue;
      m_pos = SkipSpaceAndComments(m_pos + 1);
      std::string value = ReadValue();
      if (!haveType && EqualsNoCase(name, "type")) {
        type = std::move(value);
        haveType = true;
      } else if (!haveFile && EqualsNoCase(name, "file")) {
        file = std::move(value);
        haveFile = true;
      }
    }
    if (file.empty()) return;
    if (EqualsNoCase(statement, "action") && EqualsNoCase(type, kFileModule)) {
      Add(sConfigEntry::EKind::eFile, std::move(file));
    } else if (EqualsNoCase(statement, "include")) {
      Add(sConfigEntry::EKind::eInclude, std::move(file));
    }
  }
};

}  // namespace

TConfigEntries ReadRsyslogConf(std::string_view text) { return TRsyslogReader(text).Read(); }
