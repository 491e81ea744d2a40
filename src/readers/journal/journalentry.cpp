#include "readers/journal/journalentry.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>

namespace {

using nlohmann::json;

// The fields that an entry gives a record, by their place in kFieldNames; the parser keeps
// no other member.
enum EField { eRealtime, eHostName, eIdentifier, eCommand, ePid, eSyslogPid, eMessage, eFields };
constexpr std::string_view kFieldNames[eFields] = {
    "__REALTIME_TIMESTAMP", "_HOSTNAME", "SYSLOG_IDENTIFIER", "_COMM", "_PID",
    "SYSLOG_PID",           "MESSAGE"};
// The texts of the wanted fields, by the same places; empty for a field not given.
using TFieldTexts = std::string[eFields];

bool Wanted(std::string_view key) {
  return std::find(std::begin(kFieldNames), std::end(kFieldNames), key) != std::end(kFieldNames);
}

// The bytes of an array of byte values; false (and `out` unspecified) for an array that holds
// anything else.
bool ByteArray(const json& value, std::string* out) {
  out->clear();
  out->reserve(value.size());
  for (const json& element : value) {
    if (!element.is_number_unsigned()) return false;
    const auto byte = element.get<uint64_t>();
    if (byte > 255) return false;
    out->push_back(static_cast<char>(static_cast<unsigned char>(byte)));
  }
  return true;
}

// The text of one value that is no list: a string or a byte array.
bool SingleText(const json& value, std::string* out) {
  if (value.is_string()) {
    *out = value.get_ref<const std::string&>();
    return true;
  }
  return value.is_array() && ByteArray(value, out);
}

// The text of a field, or empty when the entry does not give it in a form read here. A list
// of values is told from a byte array by its first entry, which is a string or an array.
std::string FieldText(const json& object, std::string_view name) {
  std::string text;
  const auto found = object.find(name);
  if (found == object.end()) return text;
  const json& value = *found;
  const bool list =
      value.is_array() && !value.empty() && (value[0].is_string() || value[0].is_array());
  if (!SingleText(list ? value[0] : value, &text)) text.clear();
  return text;
}

bool ParseRealtime(const std::string& text, uint64_t* out) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *out);
  return !text.empty() && error == std::errc() && stop == end;
}

// The entry that the fields' texts give.
void ComposeEntry(TFieldTexts& texts, sJournalEntry* entry) {
  entry->hasRealtime = ParseRealtime(texts[eRealtime], &entry->realtime);
  if (!entry->hasRealtime) entry->realtime = 0;
  entry->hostName = std::move(texts[eHostName]);
  entry->message = std::move(texts[eMessage]);
  std::string& name = texts[eIdentifier].empty() ? texts[eCommand] : texts[eIdentifier];
  const std::string& pid = texts[ePid].empty() ? texts[eSyslogPid] : texts[ePid];
  entry->source = std::move(name);
  if (!pid.empty()) {
    entry->source.push_back('[');
    entry->source.append(pid);
    entry->source.push_back(']');
  }
}

}  // namespace

bool ReadJournalEntry(std::string_view line, sJournalEntry* entry) {
  *entry = sJournalEntry();
  // No JSON text holds a NUL byte, and the parser would take one for the end of the text.
  if (line.find('\0') != std::string_view::npos) return false;
  // Members other than the wanted ones are dropped as soon as their key is read, so that an
  // entry costs only the fields it gives a record.
  const json::parser_callback_t keepWanted = [](int depth, json::parse_event_t event,
                                                json& parsed) {
    return event != json::parse_event_t::key || depth != 1 ||
           Wanted(parsed.get_ref<const std::string&>());
  };
  const json object = json::parse(line.data(), line.data() + line.size(), keepWanted, false);
  if (!object.is_object()) return false;
  TFieldTexts texts;
  for (int field = 0; field < eFields; ++field)
    texts[field] = FieldText(object, kFieldNames[field]);
  ComposeEntry(texts, entry);
  return true;
}
