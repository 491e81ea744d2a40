/*
 * Turns the text of a setting into a record cap that is never 0. ParseRecordCap trims and checks
 * the digits, and ReadRecordCap replaces whatever it rejects with the default.
 */
#include "recordcap.h"

#include <string>

#include <boost/lexical_cast.hpp>

namespace {

// White space allowed around the number.
const char kCapSpace[] = " \t\r\n";

bool ParseRecordCap(const std::string& text, uint64_t* cap) {
  const std::string::size_type begin = text.find_first_not_of(kCapSpace);
  if (begin == std::string::npos) return false;
  const std::string::size_type end = text.find_last_not_of(kCapSpace);
  const std::string digits = text.substr(begin, end - begin + 1);
  // lexical_cast alone would take "-1" as 2^64 - 1.
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  // Only digits get this far, so the cast fails just for numbers beyond 64 bits, such as
  // 18446744073709551616.
  try {
    *cap = boost::lexical_cast<uint64_t>(digits);
  } catch (const boost::bad_lexical_cast&) {
    return false;
  }
  return true;
}

}  // namespace

sRecordCap ReadRecordCap(const char* text) {
  sRecordCap result;
  const std::string value = text != nullptr ? text : "";
  // Text of white space only counts as malformed, unlike empty text.
  if (!value.empty() && !ParseRecordCap(value, &result.cap)) {
    result.cap = kDefaultRecordCap;
    result.malformed = true;
  }
  if (result.cap == 0) result.cap = kDefaultRecordCap;
  return result;
}
