// The newest lines of a log, gathered from its texts newest first without cutting the rest.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Lines are the non-empty pieces of a text that a line feed ends. Texts are handed over newest
// first (the current file, then its rotated predecessors from the newest on); the lines are
// kept newest first as views into those texts, up to the cap, scanning each text from its end
// so that nothing older than the cap is ever looked at beyond one line.
class TNewestLines {
 public:
  explicit TNewestLines(uint64_t cap) : m_cap(cap) {}

  // Takes the lines of one text, older than every line taken so far. The piece after the
  // text's last line feed is a line only when `lastLineComplete` (a rotated file is complete;
  // the current file's unfinished last line is no record). Returns false once the texts taken
  // hold more lines than the cap, when no older text can add a kept line.
  bool Take(std::string_view text, bool lastLineComplete);

  // True once more lines than the cap were seen: lines were left out.
  bool Overflowed() const { return m_overflowed; }
  // The kept lines, newest first; views into the texts taken, which must outlive them.
  const std::vector<std::string_view>& Lines() const { return m_lines; }

 private:
  uint64_t m_cap;
  bool m_overflowed = false;
  std::vector<std::string_view> m_lines;
};
