#include "output.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "escapescan.h"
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
  // A literal's length is known here, so the copy is a few moves instead of a call.
  template <std::size_t N>
  void Put(const char (&text)[N]) {
    static_assert(N > 1, "an empty literal puts nothing");
    std::memcpy(m_at, text, N - 1);
    m_at += N - 1;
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

// The length of one byte as a MOF string writes it: \" \\ \n \t \r \b \f, any other
// control character as \xHHHH, every other byte as it is.
struct TMofEscapes {
  unsigned char length[256];
  constexpr TMofEscapes() : length() {
    for (int c = 0; c < 256; ++c) length[c] = c < 0x20 || c == 0x7f ? 6 : 1;
    for (unsigned char c : {'"', '\\', '\n', '\t', '\r', '\b', '\f'}) length[c] = 2;
  }
};
constexpr TMofEscapes kMofEscapes;

std::size_t MofEscapedSize(std::string_view text) {
  std::size_t size = text.size();
  NQORHVX20::ForEachEscaped<NQORHVX20::EEscapes::eMof>(text, [&](std::size_t at) {
    size += kMofEscapes.length[static_cast<unsigned char>(text[at])] - 1u;
  });
  return size;
}

// Writes `text` escaped; `size` is MofEscapedSize(text).
void PutMofEscaped(TSizedWriter& out, std::string_view text, std::size_t size) {
  if (size == text.size()) {
    out.Put(text.data(), text.size());
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t start = 0;
  NQORHVX20::ForEachEscaped<NQORHVX20::EEscapes::eMof>(text, [&](std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    out.Put(text.data() + start, at - start);
    start = at + 1;
    switch (c) {
      case '"':
        out.Put("\\\"");
        break;
      case '\\':
        out.Put("\\\\");
        break;
      case '\n':
        out.Put("\\n");
        break;
      case '\t':
        out.Put("\\t");
        break;
      case '\r':
        out.Put("\\r");
        break;
      case '\b':
        out.Put("\\b");
        break;
      case '\f':
        out.Put("\\f");
        break;
      default: {
        const char hex[] = {'\\', 'x', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
        out.Put(hex, sizeof hex);
      }
    }
  });
  out.Put(text.data() + start, text.size() - start);
}

// A value's text: a string's own bytes (no copy), or the text of a reference or a date-time,
// written into `storage`. A reference's text is written rather than asked for, so that the
// path of an instance that is read once, a record's in its association, is never kept.
std::string_view ValueText(const NQORHVX20::TCIMValue& value, std::string& storage) {
  if (const std::string* text = value.GetStringPtr()) return *text;
  if (const NQORHVX20::TCIMReference* reference = value.GetReferencePtr()) {
    storage.clear();
    reference->AppendTo(storage);
    return storage;
  }
  if (const NQORHVX20::TCIMDateTime* when = value.GetDateTimePtr()) {
    storage.resize(NQORHVX20::TCIMDateTime::kMaxTextLength);
    storage.resize(when->WriteText(&storage[0]));
  } else {
    storage.clear();
  }
  return storage;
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

  // The escaped size of each value, measured once; a date-time's text, a few digits that need
  // no escapes, is bounded by its longest.
  struct TValue {
    std::string_view text;
    std::size_t size;
    const NQORHVX20::TCIMDateTime* when;
  };
  constexpr std::size_t kSmall = 16;
  TValue smallValues[kSmall];
  std::vector<TValue> largeValues;
  TValue* values = smallValues;
  if (properties.size() > kSmall) {
    largeValues.resize(properties.size());
    values = largeValues.data();
  }

  // ValueText's room for each value's text (a date-time's is never asked for here), kept from
  // instance to instance on each thread, so that a reference's text costs no allocation.
  thread_local std::vector<std::string> texts;
  if (texts.size() < properties.size()) texts.resize(properties.size());
  std::size_t bound = sizeof kHead + className.size() + sizeof kOpen + sizeof kClose;
  for (std::size_t i = 0; i < properties.size(); ++i) {
    const auto& [name, value] = properties[i];
    bound += sizeof kIndent + name.size();
    if (value.IsNull()) {
      bound += sizeof kNull;
      continue;
    }
    TValue& measured = values[i];
    measured.when = value.GetDateTimePtr();
    if (measured.when != nullptr) {
      // The room is a bound; the text is written once, in place.
      measured.size = NQORHVX20::TCIMDateTime::kMaxTextLength;
    } else {
      measured.text = ValueText(value, texts[i]);
      measured.size = MofEscapedSize(measured.text);
    }
    bound += sizeof kValueOpen + measured.size + sizeof kValueClose;
  }

  TSizedWriter writer(out, bound);
  writer.Put(kHead);
  writer.Put(className);
  writer.Put(kOpen);
  for (std::size_t i = 0; i < properties.size(); ++i) {
    const auto& [name, value] = properties[i];
    writer.Put(kIndent);
    writer.Put(name);
    if (value.IsNull()) {
      writer.Put(kNull);
    } else {
      writer.Put(kValueOpen);
      if (values[i].when != nullptr) {
        writer.Put(*values[i].when);
      } else {
        PutMofEscaped(writer, values[i].text, values[i].size);
      }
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
  // Room for a reference's text, kept from instance to instance on each thread.
  thread_local std::string referenceText;
  referenceText.clear();
  instance.GetReference(NQORHVX20::PropertyMap{}).AppendTo(referenceText);
  AppendJsonString(out, referenceText);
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
      referenceText.clear();
      reference->AppendTo(referenceText);
      AppendJsonString(out, referenceText);
    } else if (const NQORHVX20::TCIMDateTime* when = value.GetDateTimePtr()) {
      char written[NQORHVX20::TCIMDateTime::kMaxTextLength];
      AppendJsonString(out, std::string_view(written, when->WriteText(written)));
    }
  }
  out += "}}\n";
}

// ---- Tables ---------------------------------------------------------------------------------

constexpr std::size_t kColumnGap = 2;
constexpr char kCut[] = "...";
constexpr std::size_t kNarrowest = sizeof kCut;  // one character and the mark

// A cell's text: the value's text with control characters written as in MOF, so that a row
// stays one line; quotes and backslashes as they are.
std::string CellText(const NQORHVX20::TCIMValue& value) {
  if (value.IsNull()) return "NULL";
  std::string storage;
  const std::string_view text = ValueText(value, storage);
  std::size_t size = 0;
  for (unsigned char c : text) size += c == '"' || c == '\\' ? 1 : kMofEscapes.length[c];
  if (size == text.size()) return std::string(text);
  std::string cell;
  {
    TSizedWriter writer(cell, size);
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
      const auto c = static_cast<unsigned char>(text[at]);
      if (c == '"' || c == '\\' || kMofEscapes.length[c] == 1) continue;
      writer.Put(text.data() + start, at - start);
      PutMofEscaped(writer, text.substr(at, 1), kMofEscapes.length[c]);
      start = at + 1;
    }
    writer.Put(text.data() + start, text.size() - start);
  }
  return cell;
}

// The columns that a text takes on a terminal: one per character of UTF-8 (bytes that do not
// continue a character), which holds for the text that logs carry.
std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  for (unsigned char c : text) {
    if ((c & 0xc0) != 0x80) ++width;
  }
  return width;
}

// `text` in at most `width` columns: whole when it fits, else its first characters and "...".
void PutCell(std::string& out, const std::string& text, std::size_t textWidth, std::size_t width,
             bool pad) {
  if (textWidth <= width) {
    out += text;
    if (pad) out.append(width - textWidth, ' ');
    return;
  }
  const std::size_t keep = width > sizeof kCut - 1 ? width - (sizeof kCut - 1) : 0;
  std::size_t characters = 0;
  std::size_t end = 0;
  for (; end < text.size(); ++end) {
    if ((static_cast<unsigned char>(text[end]) & 0xc0) != 0x80 && characters++ == keep) break;
  }
  out.append(text, 0, end);
  out += kCut;
}

// The widths of the columns: each as wide as its widest cell; with a terminal width, the widest
// are narrowed to one common width, the largest that lets a row fit (but no narrower than a
// character and the cut mark).
std::vector<std::size_t> ColumnWidths(std::vector<std::size_t> natural, std::size_t width) {
  if (width == 0 || natural.empty()) return natural;
  const std::size_t gaps = kColumnGap * (natural.size() - 1);
  const auto total = [&](std::size_t cap) {
    std::size_t sum = gaps;
    for (std::size_t w : natural) sum += std::min(w, cap);
    return sum;
  };
  const std::size_t widest = *std::max_element(natural.begin(), natural.end());
  if (total(widest) <= width) return natural;
  std::size_t cap = kNarrowest;
  for (std::size_t lo = kNarrowest, hi = widest; lo <= hi;) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (total(mid) <= width) {
      cap = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  for (std::size_t& w : natural) w = std::min(w, cap);
  return natural;
}

void AppendTable(std::string& out, const std::string& className,
                 const std::vector<const NQORHVX20::ICIMInstance*>& instances, std::size_t width) {
  std::vector<std::string> names;
  for (const NQORHVX20::ICIMInstance* instance : instances) {
    for (const auto& [name, value] : NQORHVX20::GetInstanceProperties(*instance)) {
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  // rows[0] is the header; a property that an instance does not set is an empty cell.
  std::vector<std::vector<std::pair<std::string, std::size_t>>> rows;
  rows.reserve(instances.size() + 1);
  std::vector<std::size_t> natural(names.size(), 0);
  const auto addCell = [&](std::vector<std::pair<std::string, std::size_t>>& row,
                           std::size_t column, std::string text) {
    const std::size_t textWidth = DisplayWidth(text);
    natural[column] = std::max(natural[column], textWidth);
    row[column] = {std::move(text), textWidth};
  };
  rows.emplace_back(names.size());
  for (std::size_t column = 0; column < names.size(); ++column) {
    addCell(rows.back(), column, names[column]);
  }
  for (const NQORHVX20::ICIMInstance* instance : instances) {
    rows.emplace_back(names.size());
    for (const auto& [name, value] : NQORHVX20::GetInstanceProperties(*instance)) {
      const auto column =
          static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
      addCell(rows.back(), column, CellText(value));
    }
  }
  const std::vector<std::size_t> widths = ColumnWidths(natural, width);

  out += className;
  out += '\n';
  for (const auto& row : rows) {
    // Empty cells at the end of a row leave no blanks behind.
    std::size_t cells = row.size();
    while (cells > 0 && row[cells - 1].first.empty()) --cells;
    for (std::size_t column = 0; column < cells; ++column) {
      if (column > 0) out.append(kColumnGap, ' ');
      PutCell(out, row[column].first, row[column].second, widths[column], column + 1 < cells);
    }
    out += '\n';
  }
  out += '\n';
}

}  // namespace

void AppendInstance(std::string& out, const NQORHVX20::ICIMInstance& instance, EFormat format) {
  if (format == EFormat::eJson) {
    AppendJson(out, instance);
  } else {
    AppendMof(out, instance);
  }
}

void AppendTables(std::string& out, const std::vector<const NQORHVX20::ICIMInstance*>& instances,
                  std::size_t width) {
  // The classes in the order of their first instances, each with its instances in order.
  std::vector<std::pair<std::string, std::vector<const NQORHVX20::ICIMInstance*>>> classes;
  for (const NQORHVX20::ICIMInstance* instance : instances) {
    const std::string& name = NQORHVX20::GetInstanceClassName(*instance);
    auto found = std::find_if(classes.begin(), classes.end(),
                              [&](const auto& entry) { return entry.first == name; });
    if (found == classes.end()) found = classes.insert(classes.end(), {name, {}});
    found->second.push_back(instance);
  }
  for (const auto& [name, members] : classes) AppendTable(out, name, members, width);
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
