// Value types of the host's CIM object model: date-time, reference (object path) and the
// tagged value that instance properties hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "host/hvxexport.h"

namespace NQORHVX20 {

class ICIMNamespace;
class TCIMValue;
class TPathText;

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
  // The longest DMTF text: 25 bytes, one more for a year above 9999.
  static constexpr std::size_t kMaxTextLength = 26;
  // Writes the text of ToString() to `out` (room for kMaxTextLength bytes, no terminator
  // written) and returns its length. For writers of many values, which would otherwise make a
  // string per value.
  std::size_t WriteText(char* out) const;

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
// The text is shared, immutable, between copies, so that copying a reference (into values,
// associations, enumerations) costs no copy of the text. The path of an instance is written
// when it is first read, not when the instance hands it out; it is still the path of the key
// values of that moment.
class HVX_API TCIMReference {
 public:
  // One key binding given by reference: what a host builds an instance's path from without
  // copying the instance's values. `value` null stands for a key without a value.
  struct TKeyBinding {
    const std::string* name;
    const TCIMValue* value;
  };

  // The empty reference; its text is empty.
  TCIMReference() = default;
  // From a namespace handle (may be empty) and key bindings, without a class name: the form a
  // plug-in builds. With an empty handle and an empty map it equals the empty reference.
  TCIMReference(const std::shared_ptr<ICIMNamespace>& nameSpace, const PropertyMap& keys);
  // The form the host builds for an instance.
  TCIMReference(const std::string& nameSpace, const std::string& className,
                const PropertyMap& keys);
  // The same from `count` bindings with distinct names, in any order: the text is that of
  // the PropertyMap form with the same keys and values.
  TCIMReference(const std::string& nameSpace, const std::string& className, const TKeyBinding* keys,
                std::size_t count);
  // A path whose text the host library keeps; null is the empty reference.
  explicit TCIMReference(std::shared_ptr<const TPathText> path) : m_path(std::move(path)) {}

  // The text; safe to call on several threads at once, as is AppendTo.
  const std::string& ToString() const;
  // Appends the text to `out`. An instance's path that is read only once this way is never
  // kept: an association's reference to its record, which the output reads once.
  void AppendTo(std::string& out) const;
  bool IsEmpty() const { return !m_path; }

  bool operator==(const TCIMReference& other) const;
  bool operator!=(const TCIMReference& other) const { return !(*this == other); }

 private:
  // Null for the empty text; never an empty text otherwise.
  std::shared_ptr<const TPathText> m_path;
};

// A property value: null, a string, a date-time or a reference.
//
// Values are cheap to copy where copies are made by the million: a reference shares its text,
// and so does a string of 16 to 64 bytes, the length of the names (class names, log paths) that
// a collection copies into every instance it makes; such a string is kept once, in a shared,
// immutable buffer, and a copy costs a reference count. A shorter string lives in the value
// itself without any heap buffer, and a longer one, a free text such as a log message, is owned
// by its value like any std::string, since it is rarely copied and would pay for the shared
// buffer for nothing. Shared buffers are made inside the host library, so that values stay
// valid after the plug-in that built them is unloaded.
class HVX_API TCIMValue {
 public:
  enum class EType { eNull, eString, eDateTime, eReference };

  TCIMValue() = default;
  explicit TCIMValue(std::string value);
  // A null pointer gives the empty string.
  explicit TCIMValue(const char* value);
  explicit TCIMValue(const TCIMDateTime& value) : m_value(value) {}
  explicit TCIMValue(const TCIMReference& value) : m_value(value) {}

  bool IsNull() const { return m_value.index() == kNull; }
  EType GetType() const {
    switch (m_value.index()) {
      case kOwnedString:
      case kSharedString:
        return EType::eString;
      case kDateTime:
        return EType::eDateTime;
      case kReference:
        return EType::eReference;
      default:
        return EType::eNull;
    }
  }

  // Strings as they are, date-times as DMTF text, references as their path; null gives "".
  std::string ToString() const;

  // Direct access for the typed cases; nullptr when the value is of another type.
  const std::string* GetStringPtr() const {
    if (const std::string* text = std::get_if<kOwnedString>(&m_value)) return text;
    if (const TSharedText* shared = std::get_if<kSharedString>(&m_value)) return shared->get();
    return nullptr;
  }
  const TCIMDateTime* GetDateTimePtr() const { return std::get_if<TCIMDateTime>(&m_value); }
  const TCIMReference* GetReferencePtr() const { return std::get_if<TCIMReference>(&m_value); }

  // Equal when of the same type with equal content (strings byte for byte, however kept).
  bool operator==(const TCIMValue& other) const;
  bool operator!=(const TCIMValue& other) const { return !(*this == other); }

 private:
  using TSharedText = std::shared_ptr<const std::string>;
  // Alternatives by index; both string forms are of type eString.
  enum : std::size_t { kNull, kOwnedString, kSharedString, kDateTime, kReference };
  std::variant<std::monostate, std::string, TSharedText, TCIMDateTime, TCIMReference> m_value;
};

}  // namespace NQORHVX20
