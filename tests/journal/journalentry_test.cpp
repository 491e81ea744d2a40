// ReadJournalEntry over lines as `journalctl -o json` writes them (strings, byte arrays, lists
// of a repeated field) and over lines that hold no JSON object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers/journal/journalentry.h"

namespace {

using namespace std::string_literals;

struct TGoodCase {
  std::string line;
  bool hasRealtime;
  uint64_t realtime;
  std::string hostName, source, message;
};

const std::vector<TGoodCase> kGoodLines = {
    {R"({"__REALTIME_TIMESTAMP":"1700000000123456","_HOSTNAME":"web01","SYSLOG_IDENTIFIER":"sshd",)"
     R"("_PID":"42","MESSAGE":"Accepted publickey","PRIORITY":"6","__CURSOR":"s=1;i=2"})",
     true, 1700000000123456, "web01", "sshd[42]", "Accepted publickey"},
    // The identifier goes before the command, _PID before SYSLOG_PID.
    {R"({"_COMM":"su-bin","SYSLOG_IDENTIFIER":"su","SYSLOG_PID":"8","_PID":"7"})", false, 0, "",
     "su[7]", ""},
    {R"({"_COMM":"cron","SYSLOG_PID":"9"})", false, 0, "", "cron[9]", ""},
    // An empty value counts as absent.
    {R"({"SYSLOG_IDENTIFIER":"","_COMM":"cron","_PID":"","_HOSTNAME":"","MESSAGE":""})", false, 0,
     "", "cron", ""},
    {R"({"_PID":"5"})", false, 0, "", "[5]", ""},
    {R"({"SYSLOG_IDENTIFIER":"app"})", false, 0, "", "app", ""},
    // Byte arrays: text that is no UTF-8, control characters, NUL.
    {R"({"MESSAGE":[104,105,255,0,10,1]})", false, 0, "", "", "hi\xff\0\n\x01"s},
    {R"({"MESSAGE":[],"_HOSTNAME":[104]})", false, 0, "h", "", ""},
    // A repeated field gives its first value, itself a string or a byte array.
    {R"({"MESSAGE":["first","second"],"_HOSTNAME":["a","b"],"_COMM":[[255,120],"y"]})", false, 0,
     "a", "\xffx", "first"},
    {R"({"_PID":["3","4"],"MESSAGE":[[],"later"]})", false, 0, "", "[3]", ""},
    // Values of no form that journalctl writes give nothing.
    {R"({"MESSAGE":null,"_HOSTNAME":5,"SYSLOG_IDENTIFIER":{"a":"b"},"_COMM":true,"_PID":1.5})",
     false, 0, "", "", ""},
    {R"({"MESSAGE":[104,256]})", false, 0, "", "", ""},
    {R"({"MESSAGE":[104,-1]})", false, 0, "", "", ""},
    {R"({"MESSAGE":[104,1.0]})", false, 0, "", "", ""},
    {R"({"MESSAGE":[104,"x"]})", false, 0, "", "", ""},
    {R"({"MESSAGE":[[104,"x"],"y"]})", false, 0, "", "", ""},
    {R"({"MESSAGE":[null,"y"]})", false, 0, "", "", ""},
    // Only members of the entry itself are fields.
    {R"({"X":{"MESSAGE":"inner","_HOSTNAME":"h"},"Y":[{"_PID":"1"}],"MESSAGE":"outer"})", false, 0,
     "", "", "outer"},
    {R"({"X":{"MESSAGE":"inner"}})", false, 0, "", "", ""},
    // JSON escapes.
    {R"({"MESSAGE":"caf\u00e9 \"q\" \\ \t\ud83d\ude00"})", false, 0, "", "",
     "caf\xc3\xa9 \"q\" \\ \t\xf0\x9f\x98\x80"},
    // The realtime: a decimal string that fits in 64 bits.
    {R"({"__REALTIME_TIMESTAMP":"0"})", true, 0, "", "", ""},
    {R"({"__REALTIME_TIMESTAMP":"18446744073709551615"})", true, 18446744073709551615u, "", "", ""},
    {R"({"__REALTIME_TIMESTAMP":["12","13"]})", true, 12, "", "", ""},
    {R"({"__REALTIME_TIMESTAMP":"18446744073709551616"})", false, 0, "", "", ""},
    {R"({"__REALTIME_TIMESTAMP":"-1"})", false, 0, "", "", ""},
    {R"({"__REALTIME_TIMESTAMP":"+1"})", false, 0, "", "", ""},
    {R"({"__REALTIME_TIMESTAMP":" 1"})", false, 0, "", "", ""},
    {R"({"__REALTIME_TIMESTAMP":"12a"})", false, 0, "", "", ""},
    {R"({"__REALTIME_TIMESTAMP":""})", false, 0, "", "", ""},
    {R"({"__REALTIME_TIMESTAMP":1700000000123456})", false, 0, "", "", ""},
    // Blanks around the object, the carriage return of a CRLF line among them.
    {" \t{\"MESSAGE\":\"x\"} \r", false, 0, "", "", "x"},
    {"{}", false, 0, "", "", ""},
};

TEST(JournalEntryTest, ReadsTheFieldsOfGoodLines) {
  for (const TGoodCase& c : kGoodLines) {
    SCOPED_TRACE(c.line);
    sJournalEntry entry;
    entry.hostName = "left over";
    ASSERT_TRUE(ReadJournalEntry(c.line, &entry));
    EXPECT_EQ(entry.hasRealtime, c.hasRealtime);
    EXPECT_EQ(entry.realtime, c.realtime);
    EXPECT_EQ(entry.hostName, c.hostName);
    EXPECT_EQ(entry.source, c.source);
    EXPECT_EQ(entry.message, c.message);
  }
}

TEST(JournalEntryTest, RefusesLinesThatHoldNoJsonObject) {
  const std::vector<std::string> kBadLines = {
      "",
      "   ",
      "-- No entries --",
      "[]",
      R"([{"MESSAGE":"x"}])",
      R"("MESSAGE")",
      "42",
      "null",
      "{",
      R"({"MESSAGE":"x")",
      R"({"MESSAGE":"x"} trailing)",
      R"({"MESSAGE":"x"}{})",
      R"({"MESSAGE":"x"},)",
      R"({'MESSAGE':'x'})",
      R"({"MESSAGE":"x",})",
      R"({MESSAGE:"x"})",
      "{\"MESSAGE\":\"\xff\"}",
      "{\"MESSAGE\":\"a\nb\"}",
      "{\"MESSAGE\":\"x\"}\0"s,
  };
  for (const std::string& line : kBadLines) {
    SCOPED_TRACE(line);
    sJournalEntry entry;
    entry.message = "left over";
    entry.hasRealtime = true;
    EXPECT_FALSE(ReadJournalEntry(line, &entry));
    EXPECT_EQ(entry.message, "");
    EXPECT_FALSE(entry.hasRealtime);
  }
}

}  // namespace
