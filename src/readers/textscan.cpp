/*
 * Implements number parsing and token splitting over string views. SplitTokens copies its pieces,
 * whereas SplitFirstToken returns views into the caller's text, which must outlive them.
 */
#include "readers/textscan.h"

namespace textscan {

bool ToUint32(std::string_view digits, uint32_t* value) {
  if (digits.empty()) return false;
  uint64_t result = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<uint64_t>(c - '0');
    // Testing after each digit keeps the 64-bit sum from overflowing, however long the text;
    // `value` is written only on success.
    if (result > UINT32_MAX) return false;
  }
  *value = static_cast<uint32_t>(result);
  return true;
}

std::vector<std::string> SplitTokens(std::string_view text, std::string_view delimiters,
                                     ETrailingPiece trailing) {
  std::vector<std::string> tokens;
  std::size_t start = 0;
  // With eKept the last piece sets stop to the text's size, so start moves one past it and the
  // loop ends.
  while (start <= text.size()) {
    std::size_t stop = text.find_first_of(delimiters, start);
    if (stop == std::string_view::npos) {
      if (trailing == ETrailingPiece::eDropped) break;
      stop = text.size();
    }
    // Adjacent delimiters leave an empty piece, which is skipped: "a,,b" gives a and b.
    if (stop > start) tokens.emplace_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  return tokens;
}

sFirstToken SplitFirstToken(std::string_view text, std::string_view delimiters) {
  // One delimiter is the common case (log lines split at a blank), and a plain search is
  // faster there than a search for any of a set.
  const bool single = delimiters.size() == 1;
  const std::size_t begin =
      single ? text.find_first_not_of(delimiters[0]) : text.find_first_not_of(delimiters);
  if (begin == std::string_view::npos) return {};
  const std::size_t end =
      single ? text.find(delimiters[0], begin) : text.find_first_of(delimiters, begin);
  if (end == std::string_view::npos) return {};
  return {true, text.substr(begin, end - begin), text.substr(end + 1)};
}

}  // namespace textscan
