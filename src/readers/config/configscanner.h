// What the readers of the daemon configurations share: the text, the reading position, the
// entries found so far, and bounds-safe looks at the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "readers/config/configentry.h"
#include "readers/textscan.h"

class TConfigScanner {
 protected:
  explicit TConfigScanner(std::string_view text) : m_text(text) {}

  // The character at `pos`, or NUL past the text's end.
  char At(std::size_t pos) const { return pos < m_text.size() ? m_text[pos] : '\0'; }
  bool Has(std::size_t pos) const { return pos < m_text.size(); }

  // The position of the line feed that ends the line holding `pos`, or the text's end.
  std::size_t LineEnd(std::size_t pos) const { return textscan::LineEnd(m_text, pos); }

  // The position after the string whose opening quote is at `pos`; a backslash takes the
  // character after it into the string. The string's value, when asked: a backslash before
  // one of `undone` stands for that character, any other pair stays as written. A string that
  // never closes runs to the text's end and has no value.
  std::size_t AfterEscapedString(std::size_t pos, std::string_view undone,
                                 std::string* value) const {
    const char quote = m_text[pos];
    std::size_t i = pos + 1;
    while (i < m_text.size()) {
      const char c = m_text[i];
      if (c == quote) return i + 1;
      if (c == '\\' && Has(i + 1)) {
        const char next = m_text[i + 1];
        if (value != nullptr) {
          if (undone.find(next) == std::string_view::npos) value->push_back(c);
          value->push_back(next);
        }
        i += 2;
        continue;
      }
      if (value != nullptr) value->push_back(c);
      ++i;
    }
    if (value != nullptr) value->clear();
    return m_text.size();
  }

  void Add(sConfigEntry::EKind kind, std::string path) {
    m_entries.push_back(sConfigEntry{kind, std::move(path)});
  }

  TConfigEntries TakeEntries() { return std::move(m_entries); }

  std::string_view m_text;
  std::size_t m_pos = 0;

 private:
  TConfigEntries m_entries;
};
