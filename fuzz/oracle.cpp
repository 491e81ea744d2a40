/*
 * Puts Boost.Regex and nlohmann/json behind plain functions that keep no state between calls. A
 * std::runtime_error from the regex work becomes an empty result here, so it never reaches the
 * caller's exception guard. The scanner comparison checks verdict, group count and group positions
 * in turn, and reports the first difference.
 */
#include "oracle.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace hvxfuzz {

std::optional<std::vector<TBlockMatch>> BoostBlocks(const std::string& text) {
  try {
    return regexoracle::BlockMatches(text);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

std::optional<std::string> ScannerDiffers(const char* pattern, const std::string& text,
                                          bool matched,
                                          std::initializer_list<std::string_view> groups) {
  boost::smatch match;
  bool boostMatched = false;
  try {
    boostMatched = boost::regex_match(text, match, regexoracle::Compiled(pattern));
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
  if (matched != boostMatched)
    return std::string(matched ? "the scanner matches, Boost does not"
                               : "Boost matches, the scanner does not");
  // Both reject the text, so the groups hold nothing to compare.
  if (!matched) return std::nullopt;
  // Boost counts the whole match as entry 0: five scanner groups need a match size of 6.
  if (groups.size() + 1 != match.size())
    return std::to_string(groups.size()) + " groups, Boost has " + std::to_string(match.size() - 1);
  std::size_t g = 1;
  for (const std::string_view group : groups) {
    const TSpan expected = regexoracle::GroupSpan(text, match[g]);
    // Compared as pointers, so that a view elsewhere, even an empty one, never passes.
    if (group.data() != text.data() + expected.begin ||
        group.size() != expected.end - expected.begin)
      return "group " + std::to_string(g) + " differs from Boost's";
    ++g;
  }
  return std::nullopt;
}

// accept() reports malformed text as false instead of throwing.
bool JsonAccepted(const std::string& text) { return nlohmann::json::accept(text); }

}  // namespace hvxfuzz
