// Helpers of the record collection tests: the record cap variable set for one scope, syslog
// lines whose message names them, and the records of a run in a form that reads well in a
// failure message.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "suitehelpers.h"
#include "teventlog.h"

namespace recordtree {

using hvxkit::Concat;
using hvxkit::kAssociationClass;
using hvxkit::kMessageLogClass;
using hvxkit::kRecordClass;

inline constexpr char kCapVariable[] = "HVX_EVENTLOG_MAX";
using hvxkit::kTruncationSeverity;

using Strings = std::vector<std::string>;

// HVX_EVENTLOG_MAX set (or, with nullopt, unset) for the life of the object; the value the
// process had before comes back afterwards.
class TCapVariable {
 public:
  explicit TCapVariable(const std::optional<std::string>& value)
      : m_variable(kCapVariable, value ? value->c_str() : nullptr) {}

 private:
  hvxkit::TEnvironmentVariable m_variable;
};

// A classic syslog line, with its line feed, whose "Message" is `tag`.
inline std::string Line(const std::string& tag) {
  return "Dec  9 10:11:12 web01 app[31]: " + tag + "\n";
}

// The lines tagged prefix+from up to prefix+to, oldest first, as one text.
inline std::string Lines(const std::string& prefix, int from, int to) {
  std::string text;
  for (int k = from; k <= to; ++k) text += Line(prefix + std::to_string(k));
  return text;
}

// The tags prefix+from down to prefix+to: the messages of those lines newest first.
inline Strings Tags(const std::string& prefix, int from, int downTo) {
  Strings tags;
  for (int k = from; k >= downTo; --k) tags.push_back(prefix + std::to_string(k));
  return tags;
}

// "LogName: Message" of each record, in list order.
inline Strings Described(const TRecordList& records) {
  Strings described;
  for (const PropertyMap& record : records) {
    const auto log = record.find("LogName");
    const auto message = record.find("Message");
    described.push_back((log == record.end() ? "(no log)" : log->second.ToString()) + ": " +
                        (message == record.end() ? "(no message)" : message->second.ToString()));
  }
  return described;
}

// "log: tag" for each tag.
inline Strings Described(const std::string& log, const Strings& tags) {
  Strings described;
  described.reserve(tags.size());
  for (const std::string& tag : tags) {
    described.push_back(log);
    described.back() += ": ";
    described.back() += tag;
  }
  return described;
}

// True when the record numbers of the list rise by one from the first record on.
inline bool NumbersRiseByOne(const TRecordList& records) {
  for (std::size_t i = 1; i < records.size(); ++i) {
    if (std::stoull(records[i].at("RecordID").ToString()) !=
        std::stoull(records[i - 1].at("RecordID").ToString()) + 1)
      return false;
  }
  return true;
}

}  // namespace recordtree
