// Value types of the host's CIM object model: date-time, reference (object path) and the
// tagged value that instance properties hold.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "host/hvxexport.h"

namespace NQORHVX20 {

class ICIMNamespace;
class TCIMValue;

// Ordered by byte-wise comparison of the property names. Also the "options map" that every
// object-model call takes as its last argument.
using PropertyMap = std::map<std::string, TCIMValue>;

// A DMTF date-time. Text form: yyyymmddhhmmss.mmmmmmsUUU (sign and UTC offset in minutes).
class HVX_API TCIMDateTime {
 public:
  TCIMDateTime() = default;

  // Gives the date-time these fields, or throws THVXException (and leaves the object unchanged)
  // unless they form a real calendar date and time: month 1-12, day 1 to the month's length
  // (leap years honoured), hour <= 23, minute <= 59, second <= 60, microseconds <= 999999,
  // UTC offset -720..+840 minutes.
  void Set(uint16_t year, uint16_t month, uint32_t day, uint16_t hour, uint16_t minute,
           uint16_t second, uint32_t microseconds, int16_t utcOffset);

  bool IsSet() const { return m_set; }
  uint16_t Year() const { return m_year; }
  uint16_t Month() const { return m_month; }
  uint16_t Day() const { return m_day; }
  uint16_t Hour() const { return m_hour; }
  uint16_t Minute() const { return m_minute; }
  uint16_t Second() const { return m_second; }
  uint32_t Microseconds() const { return m_microseconds; }
  int16_t UtcOffset() const { return m_utcOffset; }

  // DMTF text, e.g. "20240105140327.000000+060"; empty for a date-time never set.
  std::string ToString() const;

  bool operator==(const TCIMDateTime& other) const;
  bool operator!=(const TCIMDateTime& other) const { return !(*this == other); }

 private:
  bool m_set = false;
  uint16_t m_year = 0, m_month = 0, m_day = 0, m_hour = 0, m_minute = 0, m_second = 0;
  uint32_t m_microseconds = 0;
  int16_t m_utcOffset = 0;
};

// An object path: namespace, class and key bindings, kept as its text
// `NAMESPACE:CLASS.KEY1="v1",KEY2="v2"` (keys in ascending byte order, `\` and `"` escaped).
class HVX_API TCIMReference {
 public:
  // The empty reference; its text is empty.
  TCIMReference() = default;
  // From a namespace handle (may be empty) and key bindings, without a class name: the form a
  // plug-in builds. With an empty handle and an empty map it equals the empty reference.
  TCIMReference(const std::shared_ptr<ICIMNamespace>& nameSpace, const PropertyMap& keys);
  // The form the host builds for an instance.
  TCIMReference(const std::string& nameSpace, const std::string& className,
                const PropertyMap& keys);

  const std::string& ToString() const { return m_path; }
  bool IsEmpty() const { return m_path.empty(); }

  bool operator==(const TCIMReference& other) const { return m_path == other.m_path; }
  bool operator!=(const TCIMReference& other) const { return !(*this == other); }

 private:
  std::string m_path;
};

// A property value: null, a string, a date-time or a reference.
class HVX_API TCIMValue {
 public:
  enum class EType { eNull, eString, eDateTime, eReference };

  TCIMValue() = default;
  explicit TCIMValue(std::string value) : m_value(std::move(value)) {}
  explicit TCIMValue(const char* value) : m_value(std::string(value ? value : "")) {}
  explicit TCIMValue(const TCIMDateTime& value) : m_value(value) {}
  explicit TCIMValue(const TCIMReference& value) : m_value(value) {}

  bool IsNull() const { return m_value.index() == 0; }
  EType GetType() const { return static_cast<EType>(m_value.index()); }

  // Strings as they are, date-times as DMTF text, references as their path; null gives "".
  std::string ToString() const;

  // Direct access for the typed cases; nullptr when the value is of another type.
  const std::string* GetStringPtr() const { return std::get_if<std::string>(&m_value); }
  const TCIMDateTime* GetDateTimePtr() const { return std::get_if<TCIMDateTime>(&m_value); }
  const TCIMReference* GetReferencePtr() const { return std::get_if<TCIMReference>(&m_value); }

  bool operator==(const TCIMValue& other) const { return m_value == other.m_value; }
  bool operator!=(const TCIMValue& other) const { return !(*this == other); }

 private:
  std::variant<std::monostate, std::string, TCIMDateTime, TCIMReference> m_value;
};

}  // namespace NQORHVX20
