#include "output.h"

#include <nlohmann/json.hpp>

#include "hostcontrol.h"

namespace hvxhost {

namespace {

constexpr const char* kLevelNames[] = {"error", "warning", "status", "debug", "verbose"};
constexpr int kLevelCount = 5;

// Appends a value's text without an intermediate copy for the common string case.
void AppendValueText(std::string& out, const NQORHVX20::TCIMValue& value) {
  if (const std::string* text = value.GetStringPtr()) {
    out += *text;
  } else if (const NQORHVX20::TCIMReference* reference = value.GetReferencePtr()) {
    out += reference->ToString();
  } else {
    out += value.ToString();
  }
}

void AppendMof(std::string& out, const NQORHVX20::ICIMInstance& instance) {
  out += "instance of ";
  out += NQORHVX20::GetInstanceClassName(instance);
  out += "\n{\n";
  for (const auto& [name, value] : NQORHVX20::GetInstanceProperties(instance)) {
    out += "    ";
    out += name;
    if (value.IsNull()) {
      out += " = NULL;\n";
    } else {
      out += " = \"";
      AppendValueText(out, value);
      out += "\";\n";
    }
  }
  out += "};\n\n";
}

// Appends `text` as a JSON string, exactly as nlohmann/json writes it with invalid UTF-8
// replaced by U+FFFD. Text of printable ASCII only, the common case, is escaped here (quote
// and backslash are its only special bytes); anything else goes through the library, which
// owns the rules for control characters and UTF-8. The library's escaping costs several
// nanoseconds a byte, which a million instances would feel.
void AppendJsonString(std::string& out, const std::string& text) {
  std::size_t specials = 0;
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7e) {
      out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
    }
    if (c == '"' || c == '\\') ++specials;
  }
  out += '"';
  if (specials == 0) {
    out += text;
  } else {
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (text[at] != '"' && text[at] != '\\') continue;
      out.append(text, start, at - start);
      out += '\\';
      start = at;
    }
    out.append(text, start, std::string::npos);
  }
  out += '"';
}

// {"class":...,"path":...,"properties":{...}} with the properties in the order set: the
// layout nlohmann/json gives an ordered object, written member by member.
void AppendJson(std::string& out, const NQORHVX20::ICIMInstance& instance) {
  out += "{\"class\":";
  AppendJsonString(out, NQORHVX20::GetInstanceClassName(instance));
  out += ",\"path\":";
  AppendJsonString(out, instance.GetReference(NQORHVX20::PropertyMap{}).ToString());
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
    } else {
      AppendJsonString(out, value.ToString());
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
