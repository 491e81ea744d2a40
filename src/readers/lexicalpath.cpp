/*
 * Rebuilds a path from its text in one pass, copying the segments that count and skipping the
 * rest.
 */
#include "readers/lexicalpath.h"

std::string LexicallyNormalPath(std::string_view path) {
  if (path.empty()) return std::string();
  const bool absolute = path.front() == '/';
  std::string result;
  result.reserve(path.size());
  if (absolute) result += '/';
  std::size_t pos = 0;
  while (pos < path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(pos, end - pos);
    pos = end + 1;
    if (segment.empty() || segment == ".") continue;
    // A separator is written only before a further segment, so none trails: "/a//b/" becomes
    // "/a/b".
    if (!result.empty() && result.back() != '/') result += '/';
    result.append(segment);
  }
  if (result.empty()) result = ".";
  return result;
}
