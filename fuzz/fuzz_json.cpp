// hvxhost's JSON Lines output of one instance (hvxhost::AppendInstance): any bytes in class
// names, key and property names and values -> one valid JSON line.
//
// The input is read with FuzzedDataProvider: a class (one of the three event-log classes or a
// fuzzed one with fuzzed keys), then up to twelve properties, each a name (a key, a known
// property name or fuzzed bytes) and a value (null, a string, a date-time or a reference).
//
// Checked: nothing escapes; the output is one line ending in a line feed; nlohmann/json parses
// it strictly (UTF-8 checked, no raw control characters) into exactly the object
// {"class":...,"path":...,"properties":{...}} with the properties in the order set and
// duplicates kept; every text equals the original with invalid UTF-8 replaced as the library
// replaces it, and equals the original exactly when that is valid UTF-8. MOF output of the same
// instance is made too, for the sanitizers.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzzsupport.h"
#include "hostcontrol.h"
#include "output.h"
#include "schema/eventlogschema.h"

namespace {

using hvxfuzz::Printable;
using nlohmann::json;
using NQORHVX20::PropertyMap;
using NQORHVX20::TCIMDateTime;
using NQORHVX20::TCIMReference;
using NQORHVX20::TCIMValue;

const std::size_t kMaxProperties = 12;

struct TKnownClass {
  const char* name;
  std::vector<std::string> keys;
};
const TKnownClass kKnownClasses[] = {
    {eventlog_schema::kMessageLogClass, {"CreationClassName", "Name"}},
    {eventlog_schema::kRecordClass,
     {"CreationClassName", "LogCreationClassName", "LogName", "RecordID"}},
    {eventlog_schema::kAssociationClass, {"LogRecord", "MessageLog"}},
};
const char* const kKnownProperties[] = {"Message", "MessageTimestamp", "HostName",
                                        "Source",  "LogName",          "RecordID"};

// One event of the parse, in document order: its kind and, for keys and strings, the text.
struct TEvent {
  std::string kind;
  std::string text;
  bool operator==(const TEvent& other) const { return kind == other.kind && text == other.text; }
};

// Records the parse as events, duplicates and order kept.
class TRecorder : public nlohmann::json_sax<json> {
 public:
  std::vector<TEvent> events;
  std::string error;

  bool null() override { return Add("null"); }
  bool boolean(bool) override { return Add("boolean"); }
  bool number_integer(number_integer_t) override { return Add("number"); }
  bool number_unsigned(number_unsigned_t) override { return Add("number"); }
  bool number_float(number_float_t, const string_t&) override { return Add("number"); }
  bool string(string_t& value) override { return Add("string", value); }
  bool binary(binary_t&) override { return Add("binary"); }
  bool start_object(std::size_t) override { return Add("{"); }
  bool key(string_t& value) override { return Add("key", value); }
  bool end_object() override { return Add("}"); }
  bool start_array(std::size_t) override { return Add("["); }
  bool end_array() override { return Add("]"); }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    error = ex.what();
    return false;
  }

 private:
  bool Add(const char* kind, std::string text = std::string()) {
    events.push_back({kind, std::move(text)});
    return true;
  }
};

bool ValidUtf8(const std::string& text) {
  try {
    (void)json(text).dump();
    return true;
  } catch (const json::type_error&) {
    return false;
  }
}

// The text as it must come back from the output: invalid UTF-8 replaced by U+FFFD the way
// nlohmann/json replaces it; valid UTF-8 unchanged.
std::string Expected(const std::string& text) {
  if (ValidUtf8(text)) return text;
  const std::string dumped = json(text).dump(-1, ' ', false, json::error_handler_t::replace);
  return json::parse(dumped).get<std::string>();
}

TCIMValue FuzzedValue(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return TCIMValue();
    case 1:
      return TCIMValue(input.ConsumeRandomLengthString(256));
    case 2: {
      TCIMDateTime date;
      try {
        date.Set(input.ConsumeIntegral<uint16_t>(), input.ConsumeIntegralInRange<uint16_t>(0, 13),
                 input.ConsumeIntegralInRange<uint32_t>(0, 32),
                 input.ConsumeIntegralInRange<uint16_t>(0, 24),
                 input.ConsumeIntegralInRange<uint16_t>(0, 60),
                 input.ConsumeIntegralInRange<uint16_t>(0, 61),
                 input.ConsumeIntegralInRange<uint32_t>(0, 1000000),
                 input.ConsumeIntegralInRange<int16_t>(-721, 841));
      } catch (const NQORHVX20::THVXException&) {
        return TCIMValue();
      }
      return TCIMValue(date);
    }
    default: {
      PropertyMap keys;
      const std::string className = input.ConsumeRandomLengthString(32);
      const int count = input.ConsumeIntegralInRange<int>(0, 2);
      for (int i = 0; i < count; ++i) {
        std::string name = input.ConsumeRandomLengthString(16);
        keys.emplace(std::move(name), TCIMValue(input.ConsumeRandomLengthString(64)));
      }
      return TCIMValue(TCIMReference("root/cimv2", className, keys));
    }
  }
}

void CheckJson(const NQORHVX20::ICIMInstance& instance, const std::string& className,
               const std::vector<std::pair<std::string, TCIMValue>>& properties) {
  std::string out;
  hvxhost::AppendInstance(out, instance, hvxhost::EFormat::eJson);
  HVX_FUZZ_CHECK(!out.empty() && out.back() == '\n' && out.find('\n') == out.size() - 1,
                 Printable(out));

  TRecorder recorder;
  const bool parsed = json::sax_parse(out, &recorder, json::input_format_t::json, true);
  HVX_FUZZ_CHECK(parsed, recorder.error + " in " + Printable(out));

  std::vector<TEvent> expected = {
      {"{", ""},
      {"key", "class"},
      {"string", Expected(className)},
      {"key", "path"},
      {"string", Expected(instance.GetReference(PropertyMap()).ToString())},
      {"key", "properties"},
      {"{", ""}};
  for (const auto& [name, value] : properties) {
    expected.push_back({"key", Expected(name)});
    if (value.IsNull()) {
      expected.push_back({"null", ""});
    } else {
      expected.push_back({"string", Expected(value.ToString())});
    }
  }
  expected.push_back({"}", ""});
  expected.push_back({"}", ""});

  HVX_FUZZ_CHECK(recorder.events.size() == expected.size(), Printable(out));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    HVX_FUZZ_CHECK(recorder.events[i] == expected[i],
                   "event " + std::to_string(i) + " '" + Printable(recorder.events[i].text) +
                       "', expected '" + Printable(expected[i].text) + "' in " + Printable(out));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);

  hvxfuzz::NoEscape("the instance output", [&] {
    std::string className;
    std::vector<std::string> keys;
    const std::size_t known = input.ConsumeIntegralInRange<std::size_t>(0, 3);
    if (known < 3) {
      className = kKnownClasses[known].name;
      keys = kKnownClasses[known].keys;
    } else {
      className = input.ConsumeRandomLengthString(64);
      const int count = input.ConsumeIntegralInRange<int>(0, 3);
      for (int i = 0; i < count; ++i) keys.push_back(input.ConsumeRandomLengthString(16));
    }
    auto nameSpace = std::make_shared<NQORHVX20::TMemoryNamespace>("root/cimv2");
    const std::shared_ptr<NQORHVX20::ICIMClass> cimClass = nameSpace->AddClass(className, keys);
    const std::shared_ptr<NQORHVX20::ICIMInstance> instance =
        cimClass->CreateInstance(PropertyMap());

    // What the instance holds: a name set again keeps its place and takes the new value.
    std::vector<std::pair<std::string, TCIMValue>> properties;
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, kMaxProperties);
    for (std::size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
      std::string name;
      const int kind = input.ConsumeIntegralInRange<int>(0, 2);
      if (kind == 0 && !keys.empty()) {
        name = keys[input.ConsumeIntegralInRange<std::size_t>(0, keys.size() - 1)];
      } else if (kind == 1) {
        name = kKnownProperties[input.ConsumeIntegralInRange<std::size_t>(
            0, std::size(kKnownProperties) - 1)];
      } else {
        name = input.ConsumeRandomLengthString(32);
      }
      const TCIMValue value = FuzzedValue(input);
      instance->SetPropertyValue(name, value, PropertyMap());
      bool replaced = false;
      for (auto& property : properties) {
        if (property.first != name) continue;
        property.second = value;
        replaced = true;
      }
      if (!replaced) properties.emplace_back(name, value);
    }

    CheckJson(*instance, className, properties);
    std::string mof;
    hvxhost::AppendInstance(mof, *instance, hvxhost::EFormat::eMof);
  });
  return 0;
}
