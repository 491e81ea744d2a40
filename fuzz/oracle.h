// The oracles that the fuzz targets compare with: the regular expressions that the hand-written
// scanners stand for, matched with Boost.Regex, and a strict JSON parse. Built without coverage
// instrumentation, so that the fuzzer steers by the code under test and not by the insides of
// the regex engine or the JSON parser.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "regexoracles.h"

namespace hvxfuzz {

using TSpan = regexoracle::sSpan;

// Every block that the logrotate block expression finds, searched from the start and then on
// from each match's end (the character before taken into account): whole match, header, body.
// Empty when Boost gives up on the text's complexity.
using TBlockMatch = regexoracle::sBlockMatch;
std::optional<std::vector<TBlockMatch>> BoostBlocks(const std::string& text);

// A hand-written scanner against Boost's full match of `pattern`, the expression that the
// scanner stands for: `matched` is the scanner's verdict on `text` and `groups` its groups 1..N
// (views into `text`). They agree when both accept or both reject the text and, on acceptance,
// every group is the same stretch of the text as Boost's. Returns what differs, or nothing when
// they agree or Boost gives up on the text's complexity.
std::optional<std::string> ScannerDiffers(const char* pattern, const std::string& text,
                                          bool matched,
                                          std::initializer_list<std::string_view> groups);

// True when `part` is a view into `whole`; an empty part counts as inside wherever it points.
inline bool Inside(std::string_view part, std::string_view whole) {
  if (part.empty()) return true;
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// True when the text is one JSON value (surrounding white space allowed) under nlohmann/json's
// strict rules: valid UTF-8, control characters escaped.
bool JsonAccepted(const std::string& text);

}  // namespace hvxfuzz
