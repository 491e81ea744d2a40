// TEventLog: the collector of the event-log classes. It reads the syslog configuration,
// derives the log files from it and turns them into message-log and record property maps,
// from which the collector base makes the instances; it reads each kept log line into its
// properties, time stamp and keys, and ties records to their logs.
#include "teventlog.h"

#include "newestlines.h"
#include "recordlist.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include <boost/lexical_cast.hpp>

using NQORHVX20::ICIMClass;
using NQORHVX20::TCIMDateTime;
using NQORHVX20::TCIMValue;
using NQORHVX20::THVXException;
using NQORHVX20::TOSSpecific;
using NQORHVX20::TPluginManagerProvider;

namespace {

const char* const kMessageLogClass = eventlog_class::kMessageLog;
const char* const kRecordClass = eventlog_class::kRecord;
const char* const kAssociationClass = eventlog_class::kAssociation;

const char kSyslogConf[] = "/etc/syslog.conf";

// Well-known logs, added after the configured ones when the configuration does not name them.
const char* const kDefaultLogFiles[] = {
    "/var/log/boot.log",
    "/var/log/cron",
    "/var/log/secure",
    "/var/log/messages",
};

const uint64_t kDefaultRecordCap = 1024;
const char kRecordCapVariable[] = "HVX_EVENTLOG_MAX";

// White space allowed around the number in the record cap variable.
const char kCapSpace[] = " \t\r\n";

const std::string kLogNameProperty = "LogName";
const std::string kNameProperty = "Name";
const std::string kLogRecordProperty = "LogRecord";
const std::string kMessageLogProperty = "MessageLog";

// The value of an instance's property; null when the property is missing or its handle empty.
TCIMValue PropertyValue(NQORHVX20::ICIMInstance& instance, const std::string& name) {
  std::shared_ptr<NQORHVX20::ICIMProperty> property = instance.GetProperty(name, PropertyMap());
  if (!HVX_HANDLE_OK(property)) return TCIMValue();
  return property->GetValue();
}

// The value as text. A string value's own text is handed out without a copy; any other is
// converted into `converted`.
const std::string& ValueText(const TCIMValue& value, std::string& converted) {
  if (const std::string* text = value.GetStringPtr()) return *text;
  converted = value.ToString();
  return converted;
}

// Severity of the message that tells that a log's older lines were left out.
const int kTruncationSeverity = 100;

// ExtractString for a whole string: the configuration text may hold NUL bytes, and a path cut
// at one would name another file than the configuration does.
std::string WithoutLeadingBlanks(const std::string& text) {
  const std::string::size_type begin = text.find_first_not_of(" \t");
  return begin == std::string::npos ? std::string() : text.substr(begin);
}

// A line continues its rule on the next line when its last character other than blanks and
// tabs is a backslash, as syslog daemons read it. Then the backslash and what follows it are
// cut from `line` and true is returned; otherwise `line` stays as it is.
bool CutContinuation(std::string& line) {
  const std::string::size_type last = line.find_last_not_of(" \t");
  if (last == std::string::npos || line[last] != '\\') return false;
  line.erase(last);
  return true;
}

// The record cap text is a decimal number with optional white space around it; signs,
// other characters and numbers beyond 64 bits do not convert.
bool ParseRecordCap(const std::string& text, uint64_t* cap) {
  const std::string::size_type begin = text.find_first_not_of(kCapSpace);
  if (begin == std::string::npos) return false;
  const std::string::size_type end = text.find_last_not_of(kCapSpace);
  const std::string digits = text.substr(begin, end - begin + 1);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  try {
    *cap = boost::lexical_cast<uint64_t>(digits);
  } catch (const boost::bad_lexical_cast&) {
    return false;
  }
  return true;
}

const char kConversionMessage[] = "Eventlog: Could not get integer conversion for date string.";
const char kBadDateMessage[] = "Eventlog: Bad date";

// The next record number. It lives as long as the loaded library and is shared by every
// collector and request; 64 bits wide so that no number repeats within one load.
uint64_t gNextRecordId = 1;

// A null value is not added, and an entry already held under the name keeps its value.
template <class Name, class Value>
void SetProperty(PropertyMap& map, Name&& name, Value&& value) {
  if (value.IsNull()) return;
  map.emplace(std::forward<Name>(name), std::forward<Value>(value));
}

// The date-time of a time-stamp text against the collector's clock, or the fallback
// 1970-01-01 12:00:00 at the current offset. Reports a number that does not fit in 32 bits and
// a date that the host rejects; an exception from the fallback itself passes to the caller.
TCIMDateTime StampDateTime(const TLog& log, TSyslogClock& clock, std::string_view text) {
  TCIMDateTime result;
  if (!clock.IsTaken()) clock.TakeNow();
  sSyslogDate date;
  switch (ParseSyslogStamp(text, clock, &date)) {
    case EStampResult::eParsed:
      try {
        result.Set(date.year, date.month, date.day, date.hour, date.minute, date.second, 0,
                   date.utcOffset);
        return result;
      } catch (const THVXException&) {
        std::string message(kBadDateMessage);
        message.append(text);
        log.WriteStatus(message);
      }
      break;
    case EStampResult::eConversionFailed:
      log.WriteStatus(kConversionMessage);
      break;
    case EStampResult::eNoMatch:
    case EStampResult::eUnknownMonth:
      break;
  }
  result.Set(1970, 1, 1, 12, 0, 0, 0, clock.CurrentOffset());
  return result;
}

}  // namespace

TEventLog::TEventLog(std::shared_ptr<ICIMClass> cimClass) : TLog(std::move(cimClass)) {}

TEventLog::TEventLog(std::shared_ptr<ICIMClass> cimClass, TPluginManagerProvider* provider)
    : TLog(std::move(cimClass), provider) {}

TEventLog::~TEventLog() = default;

// A host failure while one instance is generated costs only that instance; every other
// exception leaves the collector for the dispatcher to contain.
bool TEventLog::GetCIMInstances(std::string className) {
  bool created = false;
  if (className == kMessageLogClass || className == kRecordClass) {
    auto generate = [this, &className, &created](auto&& makeInstance) {
      try {
        makeInstance();
        created = true;
      } catch (const THVXException& error) {
        WriteStatus("Eventlog encountered an error" + std::string(9, '\t') +
                    "generating CIM instances for " + className +
                    " Error Code: " + error.GetMessage());
      }
    };
    // The whole list is read before the first instance is made. A record's entries are set
    // on its instance straight from the record, as the record's map would set them.
    TRecordList maps;
    TLogRecordList records;
    CollectLogInfo(&maps, &records);
    for (PropertyMap& properties : maps) {
      // Each map is used once, so it is handed over rather than copied.
      generate([&] { GenerateCIMInstance(std::move(properties), className); });
    }
    for (std::size_t index = 0; index < records.Size(); ++index) {
      generate([&] {
        GenerateCIMInstanceWith(
            [&](NQORHVX20::ICIMInstance& instance) { records.SetProperties(index, instance); },
            className);
      });
    }
  }
  if (className == kAssociationClass) created = MakeAssociation(className);
  WriteDebug("Exiting TEventLog::GetCIMInstances routine");
  return created;
}

TRecordList TEventLog::GetLogInfo() {
  TRecordList result;
  TLogRecordList records;
  CollectLogInfo(&result, &records);
  result.reserve(result.size() + records.Size());
  for (std::size_t index = 0; index < records.Size(); ++index) {
    result.push_back(records.TakeProperties(index));
  }
  return result;
}

// Builds the whole record list before any instance is made: message-log maps into `result`,
// records into `records`. A configuration that cannot be read, is empty, or names no usable
// log gives an empty list.
void TEventLog::CollectLogInfo(TRecordList* result, TLogRecordList* records) {
  WriteDebug("Entering TEventLog::GetLogInfo routine");

  std::string configText;
  try {
    if (TOSSpecific::FileExists(kSyslogConf)) configText = TOSSpecific::CaptureFile(kSyslogConf);
  } catch (const THVXException&) {
    return;
  }
  if (configText.empty()) {
    WriteStatus("Log configuration file empty");
    return;
  }

  const std::vector<std::string> files = GetLogEntryInfo(configText);
  if (files.empty()) {
    WriteStatus("No log filenames found");
    return;
  }

  // The branch follows the collector's own class, which the dispatcher made it for.
  ICIMClass* cimClass = GetCIMClass();
  if (!HVX_HANDLE_OK(cimClass)) return;
  const std::string className = cimClass->GetName(PropertyMap());
  if (className == kMessageLogClass) {
    GetMessageLogProperties(files, result);
  } else {
    // The logrotate configuration is read before the cap, so its messages come first.
    {
      TLogRotate logRotate(GetInfoHandle());
      m_rotationRecords = logRotate.GetLogrotateConfigData(files);
    }
    const char* capText = std::getenv(kRecordCapVariable);
    const std::string capValue = capText != nullptr ? capText : "";
    m_recordCap = kDefaultRecordCap;
    if (!capValue.empty() && !ParseRecordCap(capValue, &m_recordCap)) {
      WriteStatus("Eventlog: Could not get integer conversion for MAX_LOGENTRIES string.");
      m_recordCap = kDefaultRecordCap;
    }
    if (m_recordCap == 0) m_recordCap = kDefaultRecordCap;
    for (const std::string& file : files) {
      m_currentInstance.clear();
      CollectLogRecords(file, records);
    }
  }

  WriteDebug("Exiting TEventLog::GetLogInfo routine");
}

// The log files are the plain, existing local files that the rules name, in the order of
// their lines (twice if named twice), then the existing default logs not named. A rule may
// be continued over several lines with a final backslash, and the last line counts without
// a final line feed.
std::vector<std::string> TEventLog::GetLogEntryInfo(std::string configText) {
  WriteDebug("Entering TEventLog::GetLogEntryInfo routine");
  if (!configText.empty() && configText.back() != '\n') configText.push_back('\n');
  std::vector<std::string> lines = MultiStringTok(configText, "\n");

  std::vector<std::string> result;
  auto examineRule = [this, &result](std::string rule) {
    std::vector<std::string> parts = MultiStringFirstTok(rule, " ");
    if (parts.size() < 2) parts = MultiStringFirstTok(rule, "\t");
    if (parts.size() < 2) return;
    std::string candidate = WithoutLeadingBlanks(parts[1]);
    // A leading "-" marks a file written without sync; the file is named after it.
    if (!candidate.empty() && candidate[0] == '-') candidate.erase(0, 1);
    if (ValidFile(candidate)) result.push_back(candidate);
  };

  std::string rule;
  bool continued = false;
  for (const std::string& line : lines) {
    // A comment starts no rule; inside a continued rule every line is part of it.
    if (!continued && CommentedCode(line.c_str())) continue;
    std::string piece = continued ? WithoutLeadingBlanks(line) : line;
    const bool continues = CutContinuation(piece);
    if (continued) {
      rule += piece;
    } else {
      rule = std::move(piece);
    }
    continued = continues;
    if (!continued) examineRule(rule);
  }
  // A continuation on the last line has nothing to join; the rule stands as it is.
  if (continued) examineRule(rule);

  const std::vector<std::string> configured = result;
  for (const char* defaultFile : kDefaultLogFiles) {
    if (std::find(configured.begin(), configured.end(), defaultFile) != configured.end()) continue;
    if (ValidFile(defaultFile)) result.emplace_back(defaultFile);
  }

  WriteDebug("Exiting TEventLog::GetLogEntryInfo routine");
  return result;
}

// Log text relies on the piece after the last delimiter being dropped: a line still being
// written is no record.
std::vector<std::string> TEventLog::MultiStringTok(std::string& text, const char* delimiters) {
  std::vector<std::string> tokens;
  if (delimiters == nullptr) return tokens;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type end = text.find_first_of(delimiters, start);
    if (end == std::string::npos) break;
    if (end > start) tokens.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}

// A lone word without a following delimiter yields nothing; the rest after the first
// token's delimiter is returned unchanged, further delimiters included.
std::vector<std::string> TEventLog::MultiStringFirstTok(std::string& text, const char* delimiters) {
  std::vector<std::string> tokens;
  if (delimiters == nullptr) return tokens;
  const std::string::size_type begin = text.find_first_not_of(delimiters);
  if (begin == std::string::npos) return tokens;
  const std::string::size_type end = text.find_first_of(delimiters, begin);
  if (end == std::string::npos) return tokens;
  tokens.push_back(text.substr(begin, end - begin));
  if (end + 1 < text.size()) tokens.push_back(text.substr(end + 1));
  return tokens;
}

// Only leading blanks and tabs go; everything from the first other character on stays.
std::string TEventLog::ExtractString(const char* text) {
  if (text == nullptr) return std::string();
  while (*text == ' ' || *text == '\t') ++text;
  return std::string(text);
}

// A line of blanks and tabs only is no comment.
bool TEventLog::CommentedCode(const char* line) {
  if (line == nullptr) return false;
  while (*line == ' ' || *line == '\t') ++line;
  return *line == '#';
}

// Accepts the path only when it is no wildcard, device or remote host, names a directory,
// and is an existing regular file, tested exactly as spelled.
bool TEventLog::ValidFile(std::string path) {
  if (path.find('*') != std::string::npos) return false;
  if (path.compare(0, 5, "/dev/") == 0) return false;
  if (path.find('@') != std::string::npos) return false;
  if (path.find('/') == std::string::npos) return false;
  return TOSSpecific::FileExists(path);
}

// One map per path, in list order, with the two properties by which associations find the
// log again; the list is only appended to.
void TEventLog::GetMessageLogProperties(std::vector<std::string> files, TRecordList* records) {
  for (const std::string& file : files) {
    m_currentInstance.clear();
    SetProperty(m_currentInstance, "Name", TCIMValue(file));
    SetProperty(m_currentInstance, "CreationClassName", MessageLogClassValue());
    records->push_back(m_currentInstance);
  }
}

// The newest lines of the log, up to the cap, newest first: first those of the current text,
// then, only while more are needed, those of the rotated files from the newest one on. The
// result is the same as cutting the rotated texts (oldest first) and the current text joined
// into one, but only the bytes of the kept lines are ever cut, and a rotated file is read only
// when the newer texts hold no more lines than the cap.
int TEventLog::GetLogRecordProperties(std::string logFile, TRecordList* records) {
  TLogRecordList collected;
  CollectLogRecords(logFile, &collected);
  for (std::size_t index = 0; index < collected.Size(); ++index) {
    records->push_back(collected.TakeProperties(index));
  }
  return 0;
}

void TEventLog::CollectLogRecords(const std::string& logFile, TLogRecordList* records) {
  WriteDebug("Entering TEventLog::GetLogRecordProperties routine");

  std::string current;
  try {
    if (TOSSpecific::FileExists(logFile)) current = TOSSpecific::CaptureFile(logFile);
  } catch (const THVXException&) {
    WriteStatus("Could not read data from file " + logFile);
    return;
  }

  TNewestLines newest(m_recordCap);
  // The current text's unfinished last line is no record.
  bool needOlder = newest.Take(current, false);
  bool anyText = !current.empty();

  // Kept alive until the kept lines are copied: they are views into them.
  std::deque<std::string> rotatedTexts;
  if (needOlder) {
    const auto conf =
        std::find_if(m_rotationRecords.begin(), m_rotationRecords.end(),
                     [&logFile](const sLogConf& record) { return record.logFile == logFile; });
    if (conf != m_rotationRecords.end()) {
      TLogRotate logRotate(GetInfoHandle());
      logRotate.ReadRotatedLogDataNewestFirst(*conf, [&](std::string text) {
        if (text.empty()) return true;
        anyText = true;
        rotatedTexts.push_back(std::move(text));
        // Each rotated text is complete and ends in a line feed.
        return newest.Take(rotatedTexts.back(), true);
      });
    }
  }

  if (!anyText) {
    WriteStatus("Log File(s) may be empty: " + logFile);
    return;
  }

  const std::vector<std::string_view>& lines = newest.Lines();
  if (newest.Overflowed()) {
    Write(logFile + " Log collection truncated after " + std::to_string(lines.size()) + " entries",
          static_cast<NQORHVX20::ILogger::EHVXLogSeverity>(kTruncationSeverity));
  }

  // Each record is read straight from its line in the text, and only its fields are copied:
  // the texts are released when the records are built, which hold about the bytes of their
  // lines.
  records->StartLog(logFile);
  records->Reserve(lines.size());
  for (std::string_view line : lines) {
    sLogRecord& record = records->Append();
    ReadRecordLine(line, &record);
    // Every line gives a record: its time stamp is always set.
    record.recordId = gNextRecordId++;
  }
  std::string().swap(current);
  rotatedTexts.clear();

  WriteDebug("Exiting TEventLog::GetLogRecordProperties routine");
}

// Ties each record that the host holds to the message log whose "Name" is the record's
// "LogName". The last log found is remembered, so records of one log that follow one another
// cost one search of the logs. A host failure while enumerating ends the run; one while
// handling a record costs only that record's association.
bool TEventLog::MakeAssociation(std::string className) {
  using NQORHVX20::ICIMInstance;
  using NQORHVX20::ICIMNamespace;
  using NQORHVX20::TAddToVectorCallback;
  using NQORHVX20::TCIMReference;

  std::vector<std::shared_ptr<ICIMInstance>> logs;
  std::vector<std::shared_ptr<ICIMInstance>> recordInstances;
  try {
    ICIMClass* cimClass = GetCIMClass();
    if (!HVX_HANDLE_OK(cimClass)) return false;
    std::shared_ptr<ICIMNamespace> nameSpace = cimClass->GetNamespace(PropertyMap());
    if (!HVX_HANDLE_OK(nameSpace)) return false;
    std::shared_ptr<ICIMClass> logClass = nameSpace->GetClass(kMessageLogClass, PropertyMap());
    if (HVX_HANDLE_OK(logClass)) {
      logClass->EnumerateInstances(TAddToVectorCallback<ICIMInstance>(logs), 0, PropertyMap());
    }
    std::shared_ptr<ICIMClass> recordClass = nameSpace->GetClass(kRecordClass, PropertyMap());
    if (HVX_HANDLE_OK(recordClass)) {
      recordClass->EnumerateInstances(TAddToVectorCallback<ICIMInstance>(recordInstances), 0,
                                      PropertyMap());
    }
  } catch (const THVXException& error) {
    WriteStatus("Eventlog association encountered an error" + std::string(7, '\t') +
                " enumerating CIM instances for " + kMessageLogClass + " OR " + kRecordClass +
                " Error Code: " + error.GetMessage());
    return false;
  }

  bool created = false;
  std::string rememberedName;
  TCIMReference rememberedReference{std::shared_ptr<ICIMNamespace>(), PropertyMap()};
  // By index, as the records are handed out: a zero-based position below the list's length.
  // NOLINTNEXTLINE(modernize-loop-convert)
  for (std::size_t index = 0; index < recordInstances.size(); ++index) {
    const std::shared_ptr<ICIMInstance>& record = recordInstances[index];
    try {
      if (!HVX_HANDLE_OK(record)) continue;
      const TCIMValue logNameValue = PropertyValue(*record, kLogNameProperty);
      std::string converted;
      const std::string& logName = ValueText(logNameValue, converted);
      if (logName.empty()) continue;
      if (logName != rememberedName) {
        bool found = false;
        for (const std::shared_ptr<ICIMInstance>& log : logs) {
          if (!HVX_HANDLE_OK(log)) continue;
          const TCIMValue nameValue = PropertyValue(*log, kNameProperty);
          std::string convertedName;
          if (ValueText(nameValue, convertedName) != logName) continue;
          TCIMReference reference = log->GetReference(PropertyMap());
          rememberedReference = std::move(reference);
          rememberedName = logName;
          found = true;
          break;
        }
        if (!found) continue;
      }
      // The entries of the association's map, set in the map's order without the map.
      TCIMValue logRecord(record->GetReference(PropertyMap()));
      GenerateCIMInstanceWith(
          [&](ICIMInstance& association) {
            association.SetPropertyValue(kLogRecordProperty, std::move(logRecord), PropertyMap());
            association.SetPropertyValue(kMessageLogProperty, TCIMValue(rememberedReference),
                                         PropertyMap());
          },
          className);
      created = true;
    } catch (const THVXException&) {
      // This record stays without association; the remembered log is still valid.
    }
  }
  return created;
}

// ---- Reading one log record: its properties, its time stamp, its keys and number.
// The stamp of a line in the classic shape is read from the line's own time-stamp group
// exactly as GetDate reads it; any other line has its whole text read as a stamp.
void TEventLog::ReadRecordLine(std::string_view line, sLogRecord* record) {
  const sSyslogFields fields = SplitSyslogLine(line);
  record->stamp = StampDateTime(*this, m_clock, fields.stamp);
  record->hostName.assign(fields.hostName);
  record->message.assign(fields.message);
  record->source.assign(fields.source);
}

PropertyMap TEventLog::GetRecordProperties(std::string line) {
  sLogRecord record;
  ReadRecordLine(line, &record);
  PropertyMap properties;
  AddLineProperties(std::move(record), &properties);
  return properties;
}

// "Today" is the one the collector took at its first time stamp, so all records of a run are
// read against the same date.
TCIMDateTime TEventLog::GetDate(std::string text) { return StampDateTime(*this, m_clock, text); }

uint32_t TEventLog::GetMonth(std::string name) { return SyslogMonth(name); }

// The number is used up only when all three entries were built. "CreationClassName" sorts
// before every other name of a record.
void TEventLog::GetLogRecordKeyProperties() {
  AddRecordKeys(gNextRecordId, &m_currentInstance);
  ++gNextRecordId;
}
