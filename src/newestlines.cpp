/*
 * Scans each text backwards from its end, adding views to a list that successive Take calls share
 * until the cap is exceeded.
 */
#include "newestlines.h"

#include <cstring>

bool TNewestLines::Take(std::string_view text, bool lastLineComplete) {
  if (m_overflowed) return false;
  const char* const begin = text.data();
  const char* end = begin + text.size();
  if (!lastLineComplete) {
    const void* lastFeed = text.empty() ? nullptr : ::memrchr(begin, '\n', text.size());
    // With no line feed there is no complete line here, and older texts may still add some.
    if (lastFeed == nullptr) return true;
    end = static_cast<const char*>(lastFeed);
  } else if (end != begin && end[-1] == '\n') {
    --end;
  }
  // [begin, end) now ends where the newest line ends; each step takes the line before `end`.
  while (end > begin) {
    const void* feed = ::memrchr(begin, '\n', static_cast<std::size_t>(end - begin));
    const char* lineBegin = feed == nullptr ? begin : static_cast<const char*>(feed) + 1;
    if (lineBegin != end) {
      // Tested only for a non-empty line, so exactly cap lines are no overflow.
      if (m_lines.size() >= m_cap) {
        m_overflowed = true;
        return false;
      }
      m_lines.emplace_back(lineBegin, static_cast<std::size_t>(end - lineBegin));
    }
    if (feed == nullptr) break;
    end = static_cast<const char*>(feed);
  }
  return true;
}
