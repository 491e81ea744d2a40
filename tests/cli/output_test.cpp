// hvxhost's formats checked directly: instances as MOF and as JSON Lines, log lines and the
// log level filter.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hostkit.h"
#include "output.h"

namespace {

using namespace NQORHVX20;
using hvxhost::EFormat;

const PropertyMap kNoOptions;

// A committed message-log instance whose values hold every kind of awkward byte: quotes,
// backslashes, a tab, a control character, valid UTF-8 and invalid bytes; plus a null, a
// date-time and a reference.
std::shared_ptr<ICIMInstance> AwkwardInstance(const hvxkit::THostKit& kit) {
  auto instance = kit.Class("QORXA_LinuxMessageLog")->CreateInstance(kNoOptions);
  TCIMDateTime when;
  when.Set(2024, 1, 5, 14, 3, 27, 12, -300);
  PropertyMap keys{{"Name", TCIMValue("a\"b")}};
  instance->SetPropertyValue("CreationClassName", TCIMValue("QORXA_LinuxMessageLog"), kNoOptions);
  instance->SetPropertyValue("Name", TCIMValue("/var/log/\"q\" \\ \xff\xfe \xc3(\t\x01 \xc3\xa9"),
                             kNoOptions);
  instance->SetPropertyValue("Caption", TCIMValue(), kNoOptions);
  instance->SetPropertyValue("Installed", TCIMValue(when), kNoOptions);
  instance->SetPropertyValue(
      "Element", TCIMValue(TCIMReference("root/cimv2", "QORXA_LinuxMessageLog", keys)), kNoOptions);
  instance->Commit(kNoOptions);
  return kit.Committed("QORXA_LinuxMessageLog").at(0);
}

TEST(InstanceOutput, MofEscapesTheValuesInSetOrder) {
  hvxkit::THostKit kit;
  std::string out = "before\n";
  hvxhost::AppendInstance(out, *AwkwardInstance(kit), EFormat::eMof);
  EXPECT_EQ(out,
            "before\n"
            "instance of QORXA_LinuxMessageLog\n"
            "{\n"
            "    CreationClassName = \"QORXA_LinuxMessageLog\";\n"
            R"(    Name = "/var/log/\"q\" \\ )"
            "\xff\xfe \xc3("
            R"(\t\x0001 )"
            "\xc3\xa9\";\n"
            "    Caption = NULL;\n"
            "    Installed = \"20240105140327.000012-300\";\n"
            R"(    Element = "root/cimv2:QORXA_LinuxMessageLog.Name=\"a\\\"b\"";)"
            "\n"
            "};\n"
            "\n");
}

// Every byte as a MOF string value writes it: the seven named escapes, the other control
// characters in hexadecimal, everything else (UTF-8 and invalid bytes alike) as it is.
TEST(InstanceOutput, MofEscapesEachByteAsTheGrammarWritesStrings) {
  struct TCase {
    std::string value;
    std::string written;
  };
  const TCase cases[] = {
      {"", ""},
      {"plain text 09 ~", "plain text 09 ~"},
      {"\"", R"(\")"},
      {"\\", R"(\\)"},
      {"\n", R"(\n)"},
      {"\t", R"(\t)"},
      {"\r", R"(\r)"},
      {"\b", R"(\b)"},
      {"\f", R"(\f)"},
      {std::string(1, '\0'), R"(\x0000)"},
      {"\x01", R"(\x0001)"},
      {"\x1b[0m", R"(\x001B[0m)"},
      {"\x1f", R"(\x001F)"},
      {"\x7f", R"(\x007F)"},
      {"\v", R"(\x000B)"},
      {"\xc3\xa9\xe2\x82\xac\x80\xff", "\xc3\xa9\xe2\x82\xac\x80\xff"},
      {"a\"b\\c\nd", R"(a\"b\\c\nd)"},
      {"\\\"", R"(\\\")"},
  };
  hvxkit::THostKit kit;
  auto cls = kit.Class("QORXA_LinuxMessageLog");
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.value));
    auto instance = cls->CreateInstance(kNoOptions);
    instance->SetPropertyValue("Name", TCIMValue(c.value), kNoOptions);
    std::string out;
    hvxhost::AppendInstance(out, *instance, EFormat::eMof);
    EXPECT_EQ(out,
              "instance of QORXA_LinuxMessageLog\n{\n    Name = \"" + c.written + "\";\n};\n\n");
  }
  // A long value with escapes throughout: the output is sized for it exactly.
  std::string value, written;
  for (int i = 0; i < 3000; ++i) {
    value += "\x01\"";
    written += R"(\x0001\")";
  }
  auto instance = cls->CreateInstance(kNoOptions);
  instance->SetPropertyValue("Name", TCIMValue(value), kNoOptions);
  std::string out;
  hvxhost::AppendInstance(out, *instance, EFormat::eMof);
  EXPECT_EQ(out, "instance of QORXA_LinuxMessageLog\n{\n    Name = \"" + written + "\";\n};\n\n");
}

// How MOF writes one byte, spelt out byte by byte.
std::string MofWritten(unsigned char c) {
  switch (c) {
    case '"':
      return R"(\")";
    case '\\':
      return R"(\\)";
    case '\n':
      return R"(\n)";
    case '\t':
      return R"(\t)";
    case '\r':
      return R"(\r)";
    case '\b':
      return R"(\b)";
    case '\f':
      return R"(\f)";
    default:
      break;
  }
  if (c < 0x20 || c == 0x7f) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%04X", c);
    return hex;
  }
  return std::string(1, static_cast<char>(c));
}

// Values are searched for escaped bytes many bytes at a time: every byte, at every place in
// values longer than one such step, and two of them side by side, is still written as above.
TEST(InstanceOutput, MofEscapesEveryByteWhereverItStands) {
  hvxkit::THostKit kit;
  auto cls = kit.Class("QORXA_LinuxMessageLog");
  for (std::size_t length : {15, 16, 17, 31, 33, 47}) {
    for (std::size_t at = 0; at < length; ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        const auto c = static_cast<unsigned char>(byte);
        std::string value(length, 'x');
        value[at] = static_cast<char>(c);
        std::string written = std::string(at, 'x') + MofWritten(c);
        if (at + 1 < length) {
          value[at + 1] = '"';
          written += R"(\")" + std::string(length - at - 2, 'x');
        }
        auto instance = cls->CreateInstance(kNoOptions);
        instance->SetPropertyValue("Name", TCIMValue(value), kNoOptions);
        std::string out;
        hvxhost::AppendInstance(out, *instance, EFormat::eMof);
        ASSERT_EQ(out,
                  "instance of QORXA_LinuxMessageLog\n{\n    Name = \"" + written + "\";\n};\n\n")
            << "length " << length << ", byte " << byte << " at " << at;
      }
    }
  }
}

// Instances far larger than the usual few hundred bytes come out whole, in both formats.
TEST(InstanceOutput, LargeValuesComeOutWhole) {
  hvxkit::THostKit kit;
  const std::string message(5000, 'm');
  auto instance = kit.Class("QORXA_LinuxMessageLog")->CreateInstance(kNoOptions);
  instance->SetPropertyValue("Name", TCIMValue(message), kNoOptions);
  instance->Commit(kNoOptions);
  std::string mof;
  hvxhost::AppendInstance(mof, *instance, EFormat::eMof);
  EXPECT_EQ(mof, "instance of QORXA_LinuxMessageLog\n{\n    Name = \"" + message + "\";\n};\n\n");
  std::string json;
  hvxhost::AppendInstance(json, *instance, EFormat::eJson);
  ASSERT_FALSE(json.empty());
  EXPECT_EQ(nlohmann::json::parse(json)["properties"]["Name"], message);
}

TEST(InstanceOutput, JsonIsOneValidLineWithInvalidBytesReplaced) {
  hvxkit::THostKit kit;
  std::string out;
  hvxhost::AppendInstance(out, *AwkwardInstance(kit), EFormat::eJson);
  const std::string fffd = "\xef\xbf\xbd";
  EXPECT_EQ(out, R"({"class":"QORXA_LinuxMessageLog","path":"root/cimv2:QORXA_LinuxMessageLog.)"
                 R"(CreationClassName=\"QORXA_LinuxMessageLog\",Name=\"/var/log/\\\"q\\\" \\\\ )" +
                     fffd + fffd + " " + fffd +
                     R"((\t\u0001 )"
                     "\xc3\xa9"
                     R"(\"","properties":{"CreationClassName":"QORXA_LinuxMessageLog",)"
                     R"("Name":"/var/log/\"q\" \\ )" +
                     fffd + fffd + " " + fffd +
                     R"((\t\u0001 )"
                     "\xc3\xa9"
                     R"(","Caption":null,"Installed":"20240105140327.000012-300",)"
                     R"("Element":"root/cimv2:QORXA_LinuxMessageLog.Name=\"a\\\"b\""}})"
                     "\n");

  // And a strict parser takes it back with the properties in set order.
  const auto parsed = nlohmann::ordered_json::parse(out);
  std::vector<std::string> order;
  for (const auto& item : parsed.at("properties").items()) order.push_back(item.key());
  EXPECT_EQ(order, (std::vector<std::string>{"CreationClassName", "Name", "Caption", "Installed",
                                             "Element"}));
  EXPECT_TRUE(parsed.at("properties").at("Caption").is_null());
}

// The library's own rendering of an instance: the oracle for the hand-laid JSON members.
std::string LibraryJson(const ICIMInstance& instance) {
  nlohmann::ordered_json properties = nlohmann::ordered_json::object();
  for (const auto& [name, value] : GetInstanceProperties(instance)) {
    properties[name] =
        value.IsNull() ? nlohmann::ordered_json() : nlohmann::ordered_json(value.ToString());
  }
  nlohmann::ordered_json object;
  object["class"] = GetInstanceClassName(instance);
  object["path"] = instance.GetReference(kNoOptions).ToString();
  object["properties"] = properties;
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

TEST(InstanceOutput, JsonEqualsTheLibrarysRenderingForAnyBytes) {
  hvxkit::THostKit kit;
  // Pieces that exercise every escaping rule: plain text, quote, backslash, controls, DEL,
  // valid multi-byte UTF-8, truncated and stray continuation bytes, overlong and surrogate
  // encodings.
  // clang-format off
  const std::vector<std::string> pieces = {
      "a", "Z9 ", "\"", "\\", "/", "\t", "\n", std::string(1, '\0'), "\x01", "\x1f", "\x7f",
      "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xe2\x82", "\x80", "\xff",
      "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"};
  // clang-format on
  std::uint32_t state = 2024;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  auto cls = kit.Class("QORXA_LinuxMessageLog");
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    for (std::uint32_t n = next() % 8; n > 0; --n) text += pieces[next() % pieces.size()];
    auto instance = cls->CreateInstance(kNoOptions);
    instance->SetPropertyValue("Name", TCIMValue(text), kNoOptions);
    instance->SetPropertyValue(text.empty() ? "Empty" : text, TCIMValue(text + "|"), kNoOptions);
    std::string out;
    hvxhost::AppendInstance(out, *instance, EFormat::eJson);
    ASSERT_EQ(out, LibraryJson(*instance)) << ::testing::PrintToString(text);
  }
}

std::shared_ptr<ICIMInstance> Commit(const hvxkit::THostKit& kit, const std::string& className,
                                     const std::vector<std::pair<std::string, TCIMValue>>& set) {
  auto instance = kit.Class(className)->CreateInstance(kNoOptions);
  for (const auto& [name, value] : set) instance->SetPropertyValue(name, value, kNoOptions);
  instance->Commit(kNoOptions);
  return instance;
}

std::string Tables(const std::vector<std::shared_ptr<ICIMInstance>>& instances, std::size_t width) {
  std::vector<const ICIMInstance*> pointers;
  pointers.reserve(instances.size());
  for (const auto& instance : instances) pointers.push_back(instance.get());
  std::string out;
  hvxhost::AppendTables(out, pointers, width);
  return out;
}

// One table per class in the order of the classes' first instances; the header is every
// property that an instance of the class sets, in the order first set; a property an instance
// does not set is an empty cell, and empty cells at a row's end leave no blanks.
TEST(TableOutput, OneTablePerClassWithTheUnionOfItsProperties) {
  hvxkit::THostKit kit;
  TCIMDateTime when;
  when.Set(2024, 1, 5, 14, 3, 27, 0, 60);
  const std::vector<std::shared_ptr<ICIMInstance>> instances = {
      Commit(kit, "QORXA_LinuxMessageLog",
             {{"Name", TCIMValue("a\tb\x01")}, {"Caption", TCIMValue()}}),
      Commit(kit, "QORXA_LinuxEventLogRecord",
             {{"RecordID", TCIMValue("1")}, {"Time", TCIMValue(when)}}),
      Commit(kit, "QORXA_LinuxMessageLog",
             {{"Name", TCIMValue("\xc3\xa9t\xc3\xa9 \"q\" \\")}, {"Extra", TCIMValue("x")}}),
      Commit(kit, "QORXA_LinuxMessageLog", {{"Extra", TCIMValue("y")}}),
  };
  EXPECT_EQ(Tables(instances, 0),
            "QORXA_LinuxMessageLog\n"
            "Name        Caption  Extra\n"
            R"(a\tb\x0001  NULL)"
            "\n"
            "\xc3\xa9t\xc3\xa9 \"q\" \\            x\n"
            "                     y\n"
            "\n"
            "QORXA_LinuxEventLogRecord\n"
            "RecordID  Time\n"
            "1         20240105140327.000000+060\n"
            "\n");
  EXPECT_EQ(Tables({}, 0), "");
}

// With a width, the widest columns are narrowed to the largest common width that lets every
// row fit, each cut cell ending in "..." (at a character's boundary); never below four columns.
TEST(TableOutput, CutsTheWidestColumnsToTheWidth) {
  hvxkit::THostKit kit;
  const std::vector<std::shared_ptr<ICIMInstance>> instances = {
      Commit(kit, "QORXA_LinuxMessageLog",
             {{"Name", TCIMValue("abcdefghijklmnopqrstuvwxyz")}, {"Caption", TCIMValue()}}),
      Commit(kit, "QORXA_LinuxMessageLog",
             {{"Name", TCIMValue("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9")}}),
  };
  struct TCase {
    std::size_t width;
    std::string table;
  };
  const std::string whole =
      "QORXA_LinuxMessageLog\n"
      "Name                        Caption\n"
      "abcdefghijklmnopqrstuvwxyz  NULL\n"
      "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\n"
      "\n";
  const TCase cases[] = {
      {0, whole},
      {35, whole},
      {34,
       "QORXA_LinuxMessageLog\n"
       "Name                       Caption\n"
       "abcdefghijklmnopqrstuv...  NULL\n"
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\n"
       "\n"},
      {12,
       "QORXA_LinuxMessageLog\n"
       "Name   Ca...\n"
       "ab...  NULL\n"
       "\xc3\xa9\xc3\xa9...\n"
       "\n"},
      {3,
       "QORXA_LinuxMessageLog\n"
       "Name  C...\n"
       "a...  NULL\n"
       "\xc3\xa9...\n"
       "\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(Tables(instances, c.width), c.table);
  }
}

TEST(LogOutput, LevelNamesFilterAndLines) {
  struct TName {
    std::string name;
    int level;
  };
  for (const TName& c :
       {TName{"error", ILogger::eError}, TName{"warning", ILogger::eWarning},
        TName{"status", ILogger::eStatus}, TName{"debug", ILogger::eDebug},
        TName{"verbose", ILogger::eVerbose}, TName{"Error", -1}, TName{"", -1}, TName{"100", -1}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hvxhost::LogLevelFromName(c.name), c.level);
  }

  struct TFilter {
    int severity;
    int level;
    bool shown;
  };
  // Severities without an enumerator are always shown.
  for (const TFilter& c :
       {TFilter{ILogger::eError, ILogger::eError, true},
        TFilter{ILogger::eWarning, ILogger::eError, false},
        TFilter{ILogger::eWarning, ILogger::eWarning, true},
        TFilter{ILogger::eStatus, ILogger::eWarning, false},
        TFilter{ILogger::eVerbose, ILogger::eDebug, false},
        TFilter{ILogger::eVerbose, ILogger::eVerbose, true}, TFilter{100, ILogger::eError, true},
        TFilter{5, ILogger::eError, true}, TFilter{-1, ILogger::eError, true}}) {
    SCOPED_TRACE(std::to_string(c.severity) + " at " + std::to_string(c.level));
    EXPECT_EQ(hvxhost::ShowLogMessage(c.severity, c.level), c.shown);
  }

  struct TLine {
    int severity;
    std::string line;
  };
  for (const TLine& c :
       {TLine{ILogger::eError, "error: m\n"}, TLine{ILogger::eWarning, "warning: m\n"},
        TLine{ILogger::eStatus, "status: m\n"}, TLine{ILogger::eDebug, "debug: m\n"},
        TLine{ILogger::eVerbose, "verbose: m\n"}, TLine{100, "100: m\n"}, TLine{5, "5: m\n"},
        TLine{-1, "-1: m\n"}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(hvxhost::FormatLogLine(c.severity, "m"), c.line);
  }
}

}  // namespace
