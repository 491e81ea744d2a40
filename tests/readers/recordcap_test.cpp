// The record cap that the text of HVX_EVENTLOG_MAX gives (ReadRecordCap).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "recordcap.h"

namespace {

// The cast gives the list one element type, const char*; a bare nullptr beside the literals would
// not compile. The trace tests for null first, since building a std::string from null is
// undefined.
TEST(RecordCap, NoTextEmptyTextAndZeroMeanTheDefault) {
  for (const char* text : {static_cast<const char*>(nullptr), "", "0", " 0 ", "000"}) {
    SCOPED_TRACE(text ? "'" + std::string(text) + "'" : std::string("null"));
    const sRecordCap cap = ReadRecordCap(text);
    EXPECT_EQ(cap.cap, kDefaultRecordCap);
    EXPECT_FALSE(cap.malformed);
  }
}

TEST(RecordCap, DecimalNumbersWithSpaceAround) {
  struct TCase {
    std::string text;
    uint64_t cap;
  };
  // The last text is 2^64 - 1, the largest value that uint64_t holds, so it must still be
  // accepted.
  const TCase cases[] = {
      {"12", 12}, {" 12 ", 12}, {"\t12\r\n", 12},
      {"007", 7}, {"1", 1},     {"18446744073709551615", UINT64_MAX},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    const sRecordCap cap = ReadRecordCap(c.text.c_str());
    EXPECT_EQ(cap.cap, c.cap);
    EXPECT_FALSE(cap.malformed);
  }
}

TEST(RecordCap, AnythingElseIsMalformedAndGivesTheDefault) {
  // 18446744073709551616 is one too large and must be refused, not wrapped to 0. Blanks alone are
  // malformed, though empty text is not.
  for (const char* text : {"+5", "-1", "0x10", "1e3", "12abc", "1 2", "   ", "\v12",
                           "18446744073709551616", "99999999999999999999999"}) {
    SCOPED_TRACE("'" + std::string(text) + "'");
    const sRecordCap cap = ReadRecordCap(text);
    EXPECT_EQ(cap.cap, kDefaultRecordCap);
    EXPECT_TRUE(cap.malformed);
  }
}

}  // namespace
