// hvxhost's formats checked directly: instances as MOF and as JSON Lines, log lines and the
// log level filter.
#include <gtest/gtest.h>

#include <cstdint>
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

TEST(InstanceOutput, MofKeepsTheRawBytesInSetOrder) {
  hvxkit::THostKit kit;
  std::string out = "before\n";
  hvxhost::AppendInstance(out, *AwkwardInstance(kit), EFormat::eMof);
  EXPECT_EQ(out,
            "before\n"
            "instance of QORXA_LinuxMessageLog\n"
            "{\n"
            "    CreationClassName = \"QORXA_LinuxMessageLog\";\n"
            "    Name = \"/var/log/\"q\" \\ \xff\xfe \xc3(\t\x01 \xc3\xa9\";\n"
            "    Caption = NULL;\n"
            "    Installed = \"20240105140327.000012-300\";\n"
            "    Element = \"root/cimv2:QORXA_LinuxMessageLog.Name=\"a\\\"b\"\";\n"
            "};\n"
            "\n");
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
