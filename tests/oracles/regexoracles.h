// The regular expressions that the hand-written scanners stand for, compiled with Boost.Regex
// (Perl syntax, POSIX classes), for the tests, benchmarks and fuzz targets that compare the
// scanners with them. The one home of these expressions outside the scanners' own headers.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <boost/regex.hpp>

namespace regexoracle {

// A logrotate block: a header that holds none of "{|^#" after the blanks that begin a line
// (group 1, may span lines), then "{", a body without "}" (group 2), and the closing "}".
inline constexpr char kLogrotateBlockPattern[] = "^[[:blank:]]*([^{|^#]+)[{]([^}]+)[}]";
// The include line of the main logrotate file; the group is the rest of the line less its
// trailing blanks, tabs and carriage returns, and not empty. The last line needs no line feed.
inline constexpr char kLogrotateIncludePattern[] =
    "^[[:blank:]]*include[[:blank:]]+([^\n]*[^[:blank:]\r\n])[[:blank:]\r]*(?:\n|\\z)";

// The compiled expression of a pattern constant (kSyslogLinePattern, kSyslogStampPattern or
// one of the above), compiled once; the pointer is the key, so pass the constants themselves.
const boost::regex& Compiled(const char* pattern);

// A matched group as offsets into the text.
struct sSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const sSpan& other) const { return begin == other.begin && end == other.end; }
};

// Where a group of a match stands in the text it was matched against.
sSpan GroupSpan(const std::string& text, const boost::ssub_match& group);

struct sBlockMatch {
  sSpan whole, header, body;
};

// Every block that the block expression finds: searched from the start, then on from each
// match's end with the character before it visible to "^". Throws std::runtime_error when
// Boost gives up on the text's complexity.
std::vector<sBlockMatch> BlockMatches(const std::string& text);

// The first include line's group, searched over the whole text; false when there is none.
bool IncludeMatch(const std::string& text, std::string* directory);

}  // namespace regexoracle
