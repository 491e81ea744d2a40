// The oracles that the fuzz targets compare with: the regular expressions that the hand-written
// scanners stand for, matched with Boost.Regex, and a strict JSON parse. Built without coverage
// instrumentation, so that the fuzzer steers by the code under test and not by the insides of
// the regex engine or the JSON parser.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace hvxfuzz {

// A matched group as offsets into the text.
struct TSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const TSpan& other) const { return begin == other.begin && end == other.end; }
};

// Every block that the logrotate block expression finds, searched from the start and then on
// from each match's end (the character before taken into account): whole match, header, body.
// Empty when Boost gives up on the text's complexity.
struct TBlockMatch {
  TSpan whole, header, body;
};
std::optional<std::vector<TBlockMatch>> BoostBlocks(const std::string& text);

// Full match of the expression; the groups 1..N, or nothing when it does not match. Empty as
// well when Boost gives up (then *gaveUp is set).
std::optional<std::vector<TSpan>> BoostFullMatch(const char* pattern, const std::string& text,
                                                 bool* gaveUp);

// True when the text is one JSON value (surrounding white space allowed) under nlohmann/json's
// strict rules: valid UTF-8, control characters escaped.
bool JsonAccepted(const std::string& text);

}  // namespace hvxfuzz
