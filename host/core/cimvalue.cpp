// Value types of the object model: DMTF date-time, object path and tagged value.
#include "host/cimvalue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "escapescan.h"
#include "host/cimobjects.h"
#include "host/hvxexception.h"
#include "hostcall.h"
#include "hostcontrol.h"
#include "pathtext.h"

namespace NQORHVX20 {

namespace {

const std::string kNoArgument;

// The longest string value kept in a shared buffer: longer ones are free texts, not names.
const std::size_t kLongestSharedString = 64;

// The longest text that a std::string holds without a heap buffer: values up to this length
// are cheaper to copy than to share.
std::size_t ShortStringCapacity() {
  static const std::size_t capacity = std::string().capacity();
  return capacity;
}

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(unsigned year, unsigned month) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

// The text of a key value as the path shows it; a date-time is written into `buffer`.
std::string_view KeyValueText(const TCIMValue* value, char* buffer) {
  if (value == nullptr) return {};
  if (const std::string* text = value->GetStringPtr()) return *text;
  if (const TCIMReference* reference = value->GetReferencePtr()) return reference->ToString();
  if (const TCIMDateTime* when = value->GetDateTimePtr()) return {buffer, when->WriteText(buffer)};
  return {};
}

// The size of `text` with a backslash before each '\\' and '"'.
std::size_t EscapedSize(std::string_view text) {
  std::size_t size = text.size();
  ForEachEscaped<EEscapes::ePath>(text, [&size](std::size_t) { ++size; });
  return size;
}

char* WriteText(char* out, std::string_view text) {
  // An empty view may carry no pointer at all, which memcpy must not be given.
  if (text.empty()) return out;
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* WriteEscaped(char* out, std::string_view text, std::size_t escapedSize) {
  if (escapedSize == text.size()) return WriteText(out, text);
  std::size_t start = 0;
  ForEachEscaped<EEscapes::ePath>(text, [&](std::size_t at) {
    out = WriteText(out, text.substr(start, at - start));
    *out++ = '\\';
    start = at;
  });
  return WriteText(out, text.substr(start));
}

// A text known when its reference is made.
class TFixedPathText final : public TPathText {
 public:
  explicit TFixedPathText(std::string text) : m_text(std::move(text)) {}
  const std::string& Text() const override { return m_text; }
  void AppendTo(std::string& out) const override { out += m_text; }

 private:
  const std::string m_text;
};

// The path's text kept for references; the empty text is kept as no text at all.
std::shared_ptr<const TPathText> BuildPath(const std::string& nameSpace,
                                           const std::string& className,
                                           const TCIMReference::TKeyBinding* keys,
                                           std::size_t count) {
  if (nameSpace.empty() && className.empty() && count == 0) return nullptr;
  std::string text;
  AppendPathText(text, nameSpace, className, keys, count);
  return std::make_shared<const TFixedPathText>(std::move(text));
}

// The map's own order is the byte order of the names.
std::shared_ptr<const TPathText> BuildPath(const std::string& nameSpace,
                                           const std::string& className, const PropertyMap& keys) {
  std::vector<TCIMReference::TKeyBinding> bindings;
  bindings.reserve(keys.size());
  for (const auto& [name, value] : keys) bindings.push_back({&name, &value});
  return BuildPath(nameSpace, className, bindings.data(), bindings.size());
}

// Two decimal digits of a value below 100.
inline void WriteTwoDigits(char* out, unsigned value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

// Each value's text and escaped size are found once; the size is counted first and the text
// written once into a string of that size, which is not filled beforehand: an association's
// run builds a path per record.
void AppendPathText(std::string& path, const std::string& nameSpace, const std::string& className,
                    const TCIMReference::TKeyBinding* keys, std::size_t count) {
  struct sKeyText {
    std::string_view text;
    std::size_t escapedSize;
    char dateTime[TCIMDateTime::kMaxTextLength];
  };
  // Classes have a handful of keys; more than that go through the heap.
  constexpr std::size_t kFew = 8;
  sKeyText few[kFew];
  std::vector<sKeyText> many;
  sKeyText* texts = few;
  if (count > kFew) {
    many.resize(count);
    texts = many.data();
  }
  std::size_t size = nameSpace.size() + (nameSpace.empty() ? 0 : 1) + className.size();
  if (count > 0 && !className.empty()) ++size;
  for (std::size_t i = 0; i < count; ++i) {
    texts[i].text = KeyValueText(keys[i].value, texts[i].dateTime);
    texts[i].escapedSize = EscapedSize(texts[i].text);
    // name="value", and a comma before every key but the first.
    if (i > 0) ++size;
    size += keys[i].name->size() + 3 + texts[i].escapedSize;
  }
  const std::size_t start = path.size();
  path.resize_and_overwrite(start + size, [&](char* out, std::size_t /*room*/) noexcept {
    char* at = out + start;
    if (!nameSpace.empty()) {
      at = WriteText(at, nameSpace);
      *at++ = ':';
    }
    at = WriteText(at, className);
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) {
        *at++ = ',';
      } else if (!className.empty()) {
        *at++ = '.';
      }
      at = WriteText(at, *keys[i].name);
      *at++ = '=';
      *at++ = '"';
      at = WriteEscaped(at, texts[i].text, texts[i].escapedSize);
      *at++ = '"';
    }
    return static_cast<std::size_t>(at - out);
  });
}

void TCIMDateTime::Set(uint16_t year, uint16_t month, uint32_t day, uint16_t hour, uint16_t minute,
                       uint16_t second, uint32_t microseconds, int16_t utcOffset) {
  ObserveHostCall("TCIMDateTime::Set", kNoArgument);
  const char* fault = nullptr;
  if (month < 1 || month > 12) {
    fault = "month";
  } else if (day < 1 || day > DaysInMonth(year, month)) {
    fault = "day";
  } else if (hour > 23) {
    fault = "hour";
  } else if (minute > 59) {
    fault = "minute";
  } else if (second > 60) {
    fault = "second";
  } else if (microseconds > 999999) {
    fault = "microseconds";
  } else if (utcOffset < -720 || utcOffset > 840) {
    fault = "UTC offset";
  }
  if (fault) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "TCIMDateTime::Set - invalid %s in %u-%u-%lu %u:%u:%u.%lu offset %d", fault,
                  unsigned{year}, unsigned{month}, static_cast<unsigned long>(day), unsigned{hour},
                  unsigned{minute}, unsigned{second}, static_cast<unsigned long>(microseconds),
                  int{utcOffset});
    throw THVXException(text);
  }
  m_set = true;
  m_year = year;
  m_month = month;
  m_day = static_cast<uint16_t>(day);
  m_hour = hour;
  m_minute = minute;
  m_second = second;
  m_microseconds = microseconds;
  m_utcOffset = utcOffset;
}

std::string TCIMDateTime::ToString() const {
  char text[kMaxTextLength];
  return std::string(text, WriteText(text));
}

// yyyymmddhhmmss.mmmmmmsUUU, the year with at least four digits. Set() keeps every other field
// within its width, so each one is written with exactly its digits.
std::size_t TCIMDateTime::WriteText(char* out) const {
  if (!m_set) return 0;
  char* at = out;
  if (m_year > 9999) *at++ = static_cast<char>('0' + m_year / 10000);
  const unsigned year = m_year % 10000u;
  WriteTwoDigits(at, year / 100);
  WriteTwoDigits(at + 2, year % 100);
  WriteTwoDigits(at + 4, m_month);
  WriteTwoDigits(at + 6, m_day);
  WriteTwoDigits(at + 8, m_hour);
  WriteTwoDigits(at + 10, m_minute);
  WriteTwoDigits(at + 12, m_second);
  at[14] = '.';
  uint32_t micro = m_microseconds;
  for (int i = 20; i >= 15; --i) {
    at[i] = static_cast<char>('0' + micro % 10);
    micro /= 10;
  }
  const unsigned offset = static_cast<unsigned>(std::abs(int{m_utcOffset}));
  at[21] = m_utcOffset < 0 ? '-' : '+';
  at[22] = static_cast<char>('0' + offset / 100);
  WriteTwoDigits(at + 23, offset % 100);
  return static_cast<std::size_t>(at - out) + 25;
}

bool TCIMDateTime::operator==(const TCIMDateTime& other) const {
  return m_set == other.m_set && m_year == other.m_year && m_month == other.m_month &&
         m_day == other.m_day && m_hour == other.m_hour && m_minute == other.m_minute &&
         m_second == other.m_second && m_microseconds == other.m_microseconds &&
         m_utcOffset == other.m_utcOffset;
}

TCIMReference::TCIMReference(const std::shared_ptr<ICIMNamespace>& nameSpace,
                             const PropertyMap& keys)
    : m_path(BuildPath(nameSpace ? nameSpace->GetName() : kNoArgument, kNoArgument, keys)) {}

TCIMReference::TCIMReference(const std::string& nameSpace, const std::string& className,
                             const PropertyMap& keys)
    : m_path(BuildPath(nameSpace, className, keys)) {}

TCIMReference::TCIMReference(const std::string& nameSpace, const std::string& className,
                             const TKeyBinding* keys, std::size_t count) {
  const auto byName = [](const TKeyBinding& a, const TKeyBinding& b) { return *a.name < *b.name; };
  if (std::is_sorted(keys, keys + count, byName)) {
    m_path = BuildPath(nameSpace, className, keys, count);
  } else {
    std::vector<TKeyBinding> sorted(keys, keys + count);
    std::sort(sorted.begin(), sorted.end(), byName);
    m_path = BuildPath(nameSpace, className, sorted.data(), sorted.size());
  }
}

const std::string& TCIMReference::ToString() const { return m_path ? m_path->Text() : kNoArgument; }

void TCIMReference::AppendTo(std::string& out) const {
  if (m_path) m_path->AppendTo(out);
}

bool TCIMReference::operator==(const TCIMReference& other) const {
  return m_path == other.m_path || ToString() == other.ToString();
}

// Names move into a shared buffer made here, in the host library, whose code then also releases
// it; shorter and longer strings stay owned by the value.
TCIMValue::TCIMValue(std::string value) {
  if (value.size() <= ShortStringCapacity() || value.size() > kLongestSharedString) {
    m_value.emplace<kOwnedString>(std::move(value));
  } else {
    m_value.emplace<kSharedString>(std::make_shared<const std::string>(std::move(value)));
  }
}

TCIMValue::TCIMValue(const char* value) : TCIMValue(std::string(value ? value : "")) {}

std::string TCIMValue::ToString() const {
  switch (GetType()) {
    case EType::eNull:
      return std::string();
    case EType::eString:
      return *GetStringPtr();
    case EType::eDateTime:
      return GetDateTimePtr()->ToString();
    case EType::eReference:
      return GetReferencePtr()->ToString();
  }
  return std::string();
}

bool TCIMValue::operator==(const TCIMValue& other) const {
  const EType type = GetType();
  if (type != other.GetType()) return false;
  switch (type) {
    case EType::eNull:
      return true;
    case EType::eString:
      return *GetStringPtr() == *other.GetStringPtr();
    case EType::eDateTime:
      return *GetDateTimePtr() == *other.GetDateTimePtr();
    case EType::eReference:
      return *GetReferencePtr() == *other.GetReferencePtr();
  }
  return false;
}

}  // namespace NQORHVX20
