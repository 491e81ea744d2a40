#include "oracle.h"

#include <boost/regex.hpp>
#include <nlohmann/json.hpp>

#include <map>
#include <stdexcept>
#include <string>

namespace hvxfuzz {

namespace {

// A logrotate block: a header that holds none of "{|^#" after the blanks that begin a line,
// then "{", a body without "}", and the closing "}".
const char kBlockPattern[] = "^[[:blank:]]*([^{|^#]+)[{]([^}]+)[}]";

const boost::regex& Compiled(const char* pattern) {
  static std::map<const char*, boost::regex> cache;
  auto found = cache.find(pattern);
  if (found == cache.end())
    found = cache.emplace(pattern, boost::regex(pattern, boost::regex::perl)).first;
  return found->second;
}

TSpan Span(const std::string& text, const boost::ssub_match& group) {
  return {static_cast<std::size_t>(group.first - text.cbegin()),
          static_cast<std::size_t>(group.second - text.cbegin())};
}

}  // namespace

std::optional<std::vector<TBlockMatch>> BoostBlocks(const std::string& text) {
  std::vector<TBlockMatch> blocks;
  std::string::const_iterator start = text.cbegin();
  boost::smatch match;
  try {
    while (boost::regex_search(
        start, text.cend(), match, Compiled(kBlockPattern),
        start == text.cbegin() ? boost::match_default : boost::match_prev_avail)) {
      blocks.push_back({Span(text, match[0]), Span(text, match[1]), Span(text, match[2])});
      start = match[0].second;
    }
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
  return blocks;
}

std::optional<std::string> ScannerDiffers(const char* pattern, const std::string& text,
                                          bool matched,
                                          std::initializer_list<std::string_view> groups) {
  boost::smatch match;
  bool boostMatched = false;
  try {
    boostMatched = boost::regex_match(text, match, Compiled(pattern));
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
  if (matched != boostMatched)
    return std::string(matched ? "the scanner matches, Boost does not"
                               : "Boost matches, the scanner does not");
  if (!matched) return std::nullopt;
  if (groups.size() + 1 != match.size())
    return std::to_string(groups.size()) + " groups, Boost has " + std::to_string(match.size() - 1);
  std::size_t g = 1;
  for (const std::string_view group : groups) {
    const TSpan expected = Span(text, match[g]);
    // Compared as pointers, so that a view elsewhere, even an empty one, never passes.
    if (group.data() != text.data() + expected.begin ||
        group.size() != expected.end - expected.begin)
      return "group " + std::to_string(g) + " differs from Boost's";
    ++g;
  }
  return std::nullopt;
}

bool JsonAccepted(const std::string& text) { return nlohmann::json::accept(text); }

}  // namespace hvxfuzz
