#include "readers/journal/journalentry.h"

#include <charconv>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>

namespace {

using nlohmann::json;

// The fields that an entry gives a record, by their place in kFieldNames; the parsers keep
// no other member.
enum EField { eRealtime, eHostName, eIdentifier, eCommand, ePid, eSyslogPid, eMessage, eFields };
constexpr std::string_view kFieldNames[eFields] = {
    "__REALTIME_TIMESTAMP", "_HOSTNAME", "SYSLOG_IDENTIFIER", "_COMM", "_PID",
    "SYSLOG_PID",           "MESSAGE"};
// The texts of the wanted fields, by the same places; empty for a field not given.
using TFieldTexts = std::string[eFields];

// The place of `key` in kFieldNames, or eFields for a member that is not wanted.
int FieldIndex(std::string_view key) {
  int field = 0;
  while (field < eFields && key != kFieldNames[field]) ++field;
  return field;
}

bool Wanted(std::string_view key) { return FieldIndex(key) != eFields; }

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

// One pass over a line of the shape that journalctl writes nearly always: one object whose
// keys and values are all strings of printable ASCII, with the one-character JSON escapes (\"
// \\ \/ \b \f \n \r \t), blanks between the tokens. The wanted fields' texts are read on the
// way, every other value only stepped over. Anything else (a value that is no string, a \u
// escape, a byte outside printable ASCII, a line that is no such object) ends the pass with
// false, and the JSON library reads the line instead, so that every line gets the library's
// reading; a repeated member counts with its last value, as the library keeps it.
class TJournalSkim {
 public:
  TJournalSkim(std::string_view line, TFieldTexts& texts)
      : m_at(line.data()), m_end(m_at + line.size()), m_texts(texts) {}

  bool Read() {
    SkipBlanks();
    if (!Take('{')) return false;
    SkipBlanks();
    if (Take('}')) return AtEnd();
    for (;;) {
      m_key.clear();
      if (!Take('"') || !String(&m_key)) return false;
      SkipBlanks();
      if (!Take(':')) return false;
      SkipBlanks();
      std::string* field = FieldOf(m_key);
      if (field != nullptr) field->clear();
      if (!Take('"') || !String(field)) return false;
      SkipBlanks();
      if (Take('}')) return AtEnd();
      if (!Take(',')) return false;
      SkipBlanks();
    }
  }

 private:
  // Where the text of member `key` goes, or null for a member that is not wanted.
  std::string* FieldOf(std::string_view key) {
    const int field = FieldIndex(key);
    return field == eFields ? nullptr : &m_texts[field];
  }

  bool Take(char c) {
    if (m_at == m_end || *m_at != c) return false;
    ++m_at;
    return true;
  }
  void SkipBlanks() {
    while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
      ++m_at;
  }
  bool AtEnd() {
    SkipBlanks();
    return m_at == m_end;
  }

  // The rest of a string after its opening quote, into `out` unless it is null.
  bool String(std::string* out) {
    const char* run = m_at;
    for (; m_at != m_end; ++m_at) {
      const auto c = static_cast<unsigned char>(*m_at);
      if (c == '"') {
        if (out != nullptr) out->append(run, static_cast<std::size_t>(m_at - run));
        ++m_at;
        return true;
      }
      if (c < 0x20 || c > 0x7f) return false;
      if (c != '\\') continue;
      if (out != nullptr) out->append(run, static_cast<std::size_t>(m_at - run));
      if (++m_at == m_end) return false;
      const char unescaped = Unescaped(*m_at);
      if (unescaped == '\0') return false;
      if (out != nullptr) out->push_back(unescaped);
      run = m_at + 1;
    }
    return false;
  }

  // The byte that a one-character escape stands for, or NUL for any other.
  static char Unescaped(char c) {
    switch (c) {
      case '"':
      case '\\':
      case '/':
        return c;
      case 'b':
        return '\b';
      case 'f':
        return '\f';
      case 'n':
        return '\n';
      case 'r':
        return '\r';
      case 't':
        return '\t';
      default:
        return '\0';
    }
  }

  const char* m_at;
  const char* const m_end;
  TFieldTexts& m_texts;
  std::string m_key;  // the member's key, its room kept from member to member
};

}  // namespace

bool ReadJournalEntryThroughLibrary(std::string_view line, sJournalEntry* entry) {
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

bool ReadJournalEntry(std::string_view line, sJournalEntry* entry) {
  TFieldTexts texts;
  if (TJournalSkim(line, texts).Read()) {
    *entry = sJournalEntry();
    ComposeEntry(texts, entry);
    return true;
  }
  return ReadJournalEntryThroughLibrary(line, entry);
}
