/*
 * Runs the reference expressions over a text and returns matches as offsets or a string, compiling
 * each pattern on first use.
 */
#include "regexoracles.h"

#include <map>

namespace regexoracle {

// The group must come from a search over this very string object, since its iterators are
// subtracted from it.
sSpan GroupSpan(const std::string& text, const boost::ssub_match& group) {
  return {static_cast<std::size_t>(group.first - text.cbegin()),
          static_cast<std::size_t>(group.second - text.cbegin())};
}

const boost::regex& Compiled(const char* pattern) {
  static std::map<const char*, boost::regex> cache;
  auto found = cache.find(pattern);
  if (found == cache.end())
    found = cache.emplace(pattern, boost::regex(pattern, boost::regex::perl)).first;
  // Map nodes never move, so the reference survives later insertions.
  return found->second;
}

std::vector<sBlockMatch> BlockMatches(const std::string& text) {
  std::vector<sBlockMatch> blocks;
  boost::match_flag_type flags = boost::match_default;
  boost::smatch match;
  auto from = text.cbegin();
  while (boost::regex_search(from, text.cend(), match, Compiled(kLogrotateBlockPattern), flags)) {
    blocks.push_back(
        {GroupSpan(text, match[0]), GroupSpan(text, match[1]), GroupSpan(text, match[2])});
    from = match[0].second;
    // Keeps "^" from matching right after a "}": "a {b}c {d}" gives one block, not two.
    flags = boost::match_default | boost::match_prev_avail | boost::match_not_bob;
  }
  return blocks;
}

bool IncludeMatch(const std::string& text, std::string* directory) {
  boost::smatch match;
  // Without a match, directory keeps its old value.
  if (!boost::regex_search(text, match, Compiled(kLogrotateIncludePattern))) return false;
  *directory = match.str(1);
  return true;
}

}  // namespace regexoracle
