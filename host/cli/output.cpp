#include "output.h"

#include <cstring>
#include <string_view>

#include <nlohmann/json.hpp>

#include "hostcontrol.h"

namespace hvxhost {

namespace {

constexpr const char* kLevelNames[] = {"error", "warning", "status", "debug", "verbose"};
constexpr int kLevelCount = 5;

// Writes into room that the caller sized beforehand, so that an instance costs one growth of
// the output and plain copies instead of one append call per piece. Small texts are gathered
// on the stack and appended in one piece, which spares the output the zero-filling of room
// that is overwritten at once.
class TSizedWriter {
 public:
  // Makes room for up to `upperBound` bytes, appended to `out` when the writer goes.
  TSizedWriter(std::string& out, std::size_t upperBound) : m_out(out) {
    if (upperBound <= sizeof m_small) {
      m_begin = m_small;
    } else {
      m_large = out.size();
      out.resize(m_large + upperBound);
      m_begin = &out[0] + m_large;
    }
    m_at = m_begin;
  }
  ~TSizedWriter() {
    if (m_begin == m_small) {
      m_out.append(m_small, static_cast<std::size_t>(m_at - m_small));
    } else {
      m_out.resize(m_large + static_cast<std::size_t>(m_at - m_begin));
    }
  }
  TSizedWriter(const TSizedWriter&) = delete;
  TSizedWriter& operator=(const TSizedWriter&) = delete;

  void Put(const char* text, std::size_t size) {
    if (size == 0) return;  // an empty view may carry no pointer, which memcpy must not get
    std::memcpy(m_at, text, size);
    m_at += size;
  }
  template <std::size_t N>
  void Put(const char (&text)[N]) {
    Put(text, N - 1);
  }
  void Put(const std::string& text) { Put(text.data(), text.size()); }
  void Put(const NQORHVX20::TCIMDateTime& when) { m_at += when.WriteText(m_at); }

 private:
  std::string& m_out;
  char m_small[2048];
  std::size_t m_large = 0;
  char* m_begin;
  char* m_at;
};

// The most bytes that a value's text takes; exact for strings and references. The text itself
// is asked for from memory at once, as it is copied soon after.
std::size_t ValueTextBound(const NQORHVX20::TCIMValue& value) {
  if (const std::string* text = value.GetStringPtr()) {
    __builtin_prefetch(text->data());
    return text->size();
  }
  if (const NQORHVX20::TCIMReference* reference = value.GetReferencePtr())
    return reference->ToString().size();
  return NQORHVX20::TCIMDateTime::kMaxTextLength;
}

void PutValueText(TSizedWriter& out, const NQORHVX20::TCIMValue& value) {
  if (const std::string* text = value.GetStringPtr()) {
    out.Put(*text);
  } else if (const NQORHVX20::TCIMReference* reference = value.GetReferencePtr()) {
    out.Put(reference->ToString());
  } else if (const NQORHVX20::TCIMDateTime* when = value.GetDateTimePtr()) {
    out.Put(*when);
  }
}

void AppendMof(std::string& out, const NQORHVX20::ICIMInstance& instance) {
  static constexpr char kHead[] = "instance of ";
  static constexpr char kOpen[] = "\n{\n";
  static constexpr char kIndent[] = "    ";
  static constexpr char kNull[] = " = NULL;\n";
  static constexpr char kValueOpen[] = " = \"";
  static constexpr char kValueClose[] = "\";\n";
  static constexpr char kClose[] = "};\n\n";
  const std::string& className = NQORHVX20::GetInstanceClassName(instance);
  const auto& properties = NQORHVX20::GetInstanceProperties(instance);

  std::size_t bound = sizeof kHead + className.size() + sizeof kOpen + sizeof kClose;
  for (const auto& [name, value] : properties) {
    bound += sizeof kIndent + name.size() +
             (value.IsNull() ? sizeof kNull
                             : sizeof kValueOpen + ValueTextBound(value) + sizeof kValueClose);
  }

  TSizedWriter writer(out, bound);
  writer.Put(kHead);
  writer.Put(className);
  writer.Put(kOpen);
  for (const auto& [name, value] : properties) {
    writer.Put(kIndent);
    writer.Put(name);
    if (value.IsNull()) {
      writer.Put(kNull);
    } else {
      writer.Put(kValueOpen);
      PutValueText(writer, value);
      writer.Put(kValueClose);
    }
  }
  writer.Put(kClose);
}

// Appends `text` as a JSON string, exactly as nlohmann/json writes it with invalid UTF-8
// replaced by U+FFFD. Text of printable ASCII only, the common case, is escaped here (quote
// and backslash are its only special bytes); anything else goes through the library, which
// owns the rules for control characters and UTF-8. The library's escaping costs several
// nanoseconds a byte, which a million instances would feel.
void AppendJsonString(std::string& out, std::string_view text) {
  std::size_t specials = 0;
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7e) {
      out += nlohmann::json(std::string(text))
                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
    }
    if (c == '"' || c == '\\') ++specials;
  }
  TSizedWriter writer(out, text.size() + specials + 2);
  writer.Put("\"");
  std::size_t start = 0;
  if (specials != 0) {
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (text[at] != '"' && text[at] != '\\') continue;
      writer.Put(text.data() + start, at - start);
      writer.Put("\\");
      start = at;
    }
  }
  writer.Put(text.data() + start, text.size() - start);
  writer.Put("\"");
}

// {"class":...,"path":...,"properties":{...}} with the properties in the order set: the
// layout nlohmann/json gives an ordered object, written member by member.
void AppendJson(std::string& out, const NQORHVX20::ICIMInstance& instance) {
  out += "{\"class\":";
  AppendJsonString(out, NQORHVX20::GetInstanceClassName(instance));
  out += ",\"path\":";
  const NQORHVX20::TCIMReference path = instance.GetReference(NQORHVX20::PropertyMap{});
  AppendJsonString(out, path.ToString());
  out += ",\"properties\":{";
  bool first = true;
  for (const auto& [name, value] : NQORHVX20::GetInstanceProperties(instance)) {
    if (!first) out += ',';
    first = false;
    AppendJsonString(out, name);
    out += ':';
    if (value.IsNull()) {
      out += "null";
    } else if (const std::string* text = value.GetStringPtr()) {
      AppendJsonString(out, *text);
    } else if (const NQORHVX20::TCIMReference* reference = value.GetReferencePtr()) {
      AppendJsonString(out, reference->ToString());
    } else if (const NQORHVX20::TCIMDateTime* when = value.GetDateTimePtr()) {
      char text[NQORHVX20::TCIMDateTime::kMaxTextLength];
      AppendJsonString(out, std::string_view(text, when->WriteText(text)));
    }
  }
  out += "}}\n";
}

}  // namespace

void AppendInstance(std::string& out, const NQORHVX20::ICIMInstance& instance, EFormat format) {
  if (format == EFormat::eJson) {
    AppendJson(out, instance);
  } else {
    AppendMof(out, instance);
  }
}

int LogLevelFromName(const std::string& name) {
  for (int level = 0; level < kLevelCount; ++level) {
    if (name == kLevelNames[level]) return level;
  }
  return -1;
}

bool ShowLogMessage(int severity, int level) {
  if (severity < 0 || severity >= kLevelCount) return true;
  return severity <= level;
}

std::string FormatLogLine(int severity, const std::string& message) {
  std::string line;
  if (severity >= 0 && severity < kLevelCount) {
    line = kLevelNames[severity];
  } else {
    line = std::to_string(severity);
  }
  line.reserve(line.size() + 3 + message.size());
  line += ": ";
  line += message;
  line += '\n';
  return line;
}

}  // namespace hvxhost
