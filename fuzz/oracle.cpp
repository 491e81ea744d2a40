#include "oracle.h"

#include <boost/regex.hpp>
#include <nlohmann/json.hpp>

#include <map>
#include <stdexcept>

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

std::optional<std::vector<TSpan>> BoostFullMatch(const char* pattern, const std::string& text,
                                                 bool* gaveUp) {
  *gaveUp = false;
  boost::smatch match;
  try {
    if (!boost::regex_match(text, match, Compiled(pattern))) return std::nullopt;
  } catch (const std::runtime_error&) {
    *gaveUp = true;
    return std::nullopt;
  }
  std::vector<TSpan> groups;
  for (std::size_t g = 1; g < match.size(); ++g) groups.push_back(Span(text, match[g]));
  return groups;
}

bool JsonAccepted(const std::string& text) { return nlohmann::json::accept(text); }

}  // namespace hvxfuzz
