// What the readers of the daemon configurations share: the text, the reading position, the
// entries found so far, and bounds-safe looks at the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "readers/config/configentry.h"

class TConfigScanner {
 protected:
  explicit TConfigScanner(std::string_view text) : m_text(text) {}

  // The character at `pos`, or NUL past the text's end.
  char At(std::size_t pos) const { return pos < m_text.size() ? m_text[pos] : '\0'; }
  bool Has(std::size_t pos) const { return pos < m_text.size(); }

  // The position of the line feed that ends the line holding `pos`, or the text's end.
  std::size_t LineEnd(std::size_t pos) const {
    const std::size_t end = m_text.find('\n', pos);
    return end == std::string_view::npos ? m_text.size() : end;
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
