// The small scanners that every reader of configuration and log text shares: blanks, line
// ends, comment lines, decimal numbers and token splitting. Pure functions of their text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textscan {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The position of the first character at or after `pos`, before `end`, that is no blank or tab.
inline std::size_t SkipBlanks(std::string_view text, std::size_t pos, std::size_t end) {
  while (pos < end && IsBlank(text[pos])) ++pos;
  return pos;
}

// The position of the line feed that ends the line holding `pos`, or the text's end.
inline std::size_t LineEnd(std::string_view text, std::size_t pos) {
  const std::size_t feed = text.find('\n', pos);
  return feed == std::string_view::npos ? text.size() : feed;
}

// The text from its first character other than blanks and tabs on; the rest stays as it is.
inline std::string_view WithoutLeadingBlanks(std::string_view text) {
  return text.substr(SkipBlanks(text, 0, text.size()));
}

// True when the first character other than blanks and tabs is "#". A line of blanks and tabs
// only is no comment.
inline bool IsCommentLine(std::string_view line) {
  const std::size_t pos = SkipBlanks(line, 0, line.size());
  return pos < line.size() && line[pos] == '#';
}

// Decimal digits to an unsigned 32-bit number. False for an empty text, any character that is
// not an ASCII digit, or a number above 4294967295; leading zeros are fine.
bool ToUint32(std::string_view digits, uint32_t* value);

// Whether the piece after the last delimiter counts as a token.
enum class ETrailingPiece { eDropped, eKept };

// The non-empty pieces of the text between any of the delimiter bytes, in order.
std::vector<std::string> SplitTokens(std::string_view text, std::string_view delimiters,
                                     ETrailingPiece trailing);

// The first token of a text and everything after the delimiter that ends it: leading
// delimiters are skipped; a token that no delimiter follows (and a text of delimiters only)
// gives found == false and two empty views; `rest` keeps any further delimiters, leading
// ones included, and is empty when nothing follows that delimiter.
struct sFirstToken {
  bool found = false;
  std::string_view token;
  std::string_view rest;
};
sFirstToken SplitFirstToken(std::string_view text, std::string_view delimiters);

}  // namespace textscan
