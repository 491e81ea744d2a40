// The "C" locale's character classes that the syslog line and stamp expressions use.
#pragma once

#include <cstddef>
#include <string_view>

namespace syslogchars {

inline bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool IsAlpha(unsigned char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }
inline bool IsDigit(unsigned char c) { return static_cast<unsigned char>(c - '0') < 10; }

inline unsigned char At(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}

}  // namespace syslogchars
