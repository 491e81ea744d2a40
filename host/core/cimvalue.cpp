// Value types of the object model: DMTF date-time, object path and tagged value.
#include "host/cimvalue.h"

#include <cstdio>
#include <cstdlib>

#include "host/cimobjects.h"
#include "host/hvxexception.h"
#include "hostcontrol.h"

namespace NQORHVX20 {

namespace {

const std::string kNoArgument;

bool IsLeapYear(unsigned year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned DaysInMonth(unsigned year, unsigned month) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

// Appends the value with `\` and `"` escaped by a backslash, as object path text needs.
void AppendEscaped(std::string& out, const std::string& value) {
  std::size_t start = 0;
  for (std::size_t special = value.find_first_of("\\\"");
       special != std::string::npos; special = value.find_first_of("\\\"", start)) {
    out.append(value, start, special - start);
    out += '\\';
    out += value[special];
    start = special + 1;
  }
  out.append(value, start, std::string::npos);
}

void AppendEscaped(std::string& out, const TCIMValue& value) {
  if (const std::string* text = value.GetStringPtr()) {
    AppendEscaped(out, *text);
  } else if (const TCIMReference* reference = value.GetReferencePtr()) {
    AppendEscaped(out, reference->ToString());
  } else {
    AppendEscaped(out, value.ToString());
  }
}

// NAMESPACE:CLASS.KEY1="v1",KEY2="v2"; parts that are empty are left out with their
// separator, so that no namespace, no class and no keys give the empty text.
std::string BuildPath(const std::string& nameSpace, const std::string& className,
                      const PropertyMap& keys) {
  std::string path;
  std::size_t size = nameSpace.size() + className.size() + 2;
  for (const auto& [name, value] : keys) {
    const std::string* text = value.GetStringPtr();
    size += name.size() + 4 + (text ? text->size() : 32);
  }
  path.reserve(size);
  if (!nameSpace.empty()) {
    path += nameSpace;
    path += ':';
  }
  path += className;
  bool first = true;
  for (const auto& [name, value] : keys) {
    if (first) {
      if (!className.empty()) path += '.';
      first = false;
    } else {
      path += ',';
    }
    path += name;
    path += "=\"";
    AppendEscaped(path, value);
    path += '"';
  }
  return path;
}

}  // namespace

void TCIMDateTime::Set(uint16_t year, uint16_t month, uint32_t day, uint16_t hour,
                       uint16_t minute, uint16_t second, uint32_t microseconds,
                       int16_t utcOffset) {
  NotifyHostCall("TCIMDateTime::Set", kNoArgument);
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
                  unsigned{year}, unsigned{month}, static_cast<unsigned long>(day),
                  unsigned{hour}, unsigned{minute}, unsigned{second},
                  static_cast<unsigned long>(microseconds), int{utcOffset});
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
  if (!m_set) return std::string();
  char text[64];
  std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02u.%06lu%c%03d", unsigned{m_year},
                unsigned{m_month}, unsigned{m_day}, unsigned{m_hour}, unsigned{m_minute},
                unsigned{m_second}, static_cast<unsigned long>(m_microseconds),
                m_utcOffset < 0 ? '-' : '+', std::abs(int{m_utcOffset}));
  return text;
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

}  // namespace NQORHVX20
