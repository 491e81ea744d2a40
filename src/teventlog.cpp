// TEventLog: the collector of the event-log classes. It reads the syslog configuration,
// derives the log files from it and turns them into message-log and record property maps,
// from which the collector base makes the instances, and ties records to their logs. The
// configuration, line and rotated-name formats are read by the pure readers under readers/;
// this file wires them to the host.
#include "teventlog.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "associations.h"
#include "journal.h"
#include "newestlines.h"
#include "readers/config/syslogconf.h"
#include "readers/lexicalpath.h"
#include "readers/lines/syslogstamp.h"
#include "readers/textscan.h"
#include "recordcap.h"
#include "recordlist.h"
#include "recordread.h"
#include "schema/eventlogschema.h"
#include "syslogconfig.h"

using NQORHVX20::ICIMClass;
using NQORHVX20::TCIMDateTime;
using NQORHVX20::TCIMValue;
using NQORHVX20::THVXException;
using NQORHVX20::TOSSpecific;
using NQORHVX20::TPluginManagerProvider;

namespace {

const char* const kMessageLogClass = eventlog_schema::kMessageLogClass;
const char* const kRecordClass = eventlog_schema::kRecordClass;
const char* const kAssociationClass = eventlog_schema::kAssociationClass;

// Well-known logs, added after the configured ones when the configuration does not name them.
const char* const kDefaultLogFiles[] = {
    "/var/log/boot.log",
    "/var/log/cron",
    "/var/log/secure",
    "/var/log/messages",
};

// What a log that cannot be read gives at Status, followed by its path.
const char kReadFailedMessage[] = "Could not read data from file ";

// Severity of the message that tells that a log's older lines were left out.
const auto kTruncationSeverity = static_cast<NQORHVX20::ILogger::EHVXLogSeverity>(100);

// The next record number. It lives as long as the loaded library and is shared by every
// collector and request; 64 bits wide so that no number repeats within one load.
uint64_t gNextRecordId = 1;

// Runs `work`; false when memory ran out in it: an allocation failed (std::bad_alloc) or a
// string or vector could not grow (std::length_error). By then the unwinding has released what
// `work` held in its own locals.
template <class Work>
bool WithinMemory(Work&& work) {
  try {
    work();
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}

// A null value is not added, and an entry already held under the name keeps its value.
template <class Name, class Value>
void SetProperty(PropertyMap& map, Name&& name, Value&& value) {
  if (value.IsNull()) return;
  map.emplace(std::forward<Name>(name), std::forward<Value>(value));
}

}  // namespace

TEventLog::TEventLog(std::shared_ptr<ICIMClass> cimClass) : TLog(std::move(cimClass)) {}

TEventLog::TEventLog(std::shared_ptr<ICIMClass> cimClass, TPluginManagerProvider* provider)
    : TLog(std::move(cimClass), provider) {}

TEventLog::~TEventLog() = default;

// ---- What a data request runs: GetCIMInstances(name), which for the message-log and record
// classes runs the collection (CollectLogInfo, as GetLogInfo does: GetLogEntryInfo, then
// GetMessageLogProperties or the record collection of each log) and for the association
// class MakeAssociation.

// A host failure or memory that runs out while one instance is generated costs only that
// instance; every other exception leaves the collector for the dispatcher to contain.
bool TEventLog::GetCIMInstances(std::string className) {
  bool created = false;
  if (className == kMessageLogClass || className == kRecordClass) {
    auto report = [this, &className](const std::string& errorText) {
      WriteStatus("Eventlog encountered an error" + std::string(9, '\t') +
                  "generating CIM instances for " + className + " Error Code: " + errorText);
    };
    auto generate = [&report, &created](auto&& makeInstance) {
      try {
        makeInstance();
        created = true;
      } catch (const THVXException& error) {
        report(error.GetMessage());
      } catch (const std::bad_alloc& error) {
        report(error.what());
      } catch (const std::length_error& error) {
        report(error.what());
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

// Builds the whole list before any instance is made: message-log maps into `result`, records
// into `records`. A configuration that cannot be read, is empty, or names no usable
// log gives an empty list.
// The trace texts are fixed: they are GetLogInfo's, which this runs for.
void TEventLog::CollectLogInfo(TRecordList* result, TLogRecordList* records) {
  WriteDebug("Entering TEventLog::GetLogInfo routine");

  const sSyslogConfiguration config = ReadSyslogConfiguration(*this);
  using ESource = sSyslogConfiguration::ESource;
  if (config.source == ESource::eFailed) return;
  // Without any configuration the journal, where there is one, is the one log; with a
  // configuration it is not reported, since it would repeat the files' records.
  std::string journal;
  if (config.source == ESource::eNone) {
    journal = JournalDirectory();
    if (journal.empty()) {
      WriteStatus("Log configuration file empty");
      return;
    }
  }

  std::vector<std::string> files;
  if (!journal.empty()) {
    files.push_back(journal);
  } else if (config.source == ESource::eSyslogConf) {
    files = GetLogEntryInfo(config.text);
  } else {
    files = ListLogFiles(config.candidates);
  }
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
    // The logrotate configuration is read before the cap, so its messages come first. The
    // journal rotates itself.
    if (journal.empty()) {
      TLogRotate logRotate(GetInfoHandle());
      m_rotationRecords = logRotate.GetLogrotateConfigData(files);
      m_firstRotationRecord.clear();
      for (std::size_t i = 0; i < m_rotationRecords.size(); ++i) {
        m_firstRotationRecord.emplace(m_rotationRecords[i].logFile, i);
      }
    }
    const sRecordCap cap = ReadRecordCap(std::getenv(kRecordCapVariable));
    if (cap.malformed) {
      WriteStatus("Eventlog: Could not get integer conversion for MAX_LOGENTRIES string.");
    }
    m_recordCap = cap.cap;
    if (!journal.empty()) {
      CollectJournalRecords(journal, records);
    } else {
      for (const std::string& file : files) CollectLogRecords(file, records);
    }
  }

  WriteDebug("Exiting TEventLog::GetLogInfo routine");
}

// ---- The other entry points, which tests and other callers use on their own.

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

// The log files are the plain, existing local files that the rules name, each once in the
// spelling LexicallyNormalPath gives, in the order of the lines that first name them, then the
// existing default logs not named. One file named on two lines (or spelled two ways) must be
// one log, or its records would be reported twice under the same key; a spelling already
// listed is not tested again.
std::vector<std::string> TEventLog::GetLogEntryInfo(std::string configText) {
  return ListLogFiles(ReadSyslogConfActions(configText));
}

// The trace texts are fixed: they are GetLogEntryInfo's, whichever configuration named the
// candidates.
std::vector<std::string> TEventLog::ListLogFiles(const std::vector<std::string>& candidates) {
  WriteDebug("Entering TEventLog::GetLogEntryInfo routine");
  std::vector<std::string> result;
  std::unordered_set<std::string> listed;
  auto add = [this, &result, &listed](std::string path) {
    if (listed.count(path) != 0 || !ValidFile(path)) return;
    listed.insert(path);
    result.push_back(std::move(path));
  };
  for (const std::string& candidate : candidates) add(LexicallyNormalPath(candidate));
  for (const char* defaultFile : kDefaultLogFiles) add(defaultFile);
  WriteDebug("Exiting TEventLog::GetLogEntryInfo routine");
  return result;
}

// Log text relies on the piece after the last delimiter being dropped: a line still being
// written is no record.
std::vector<std::string> TEventLog::MultiStringTok(std::string& text, const char* delimiters) {
  if (delimiters == nullptr) return {};
  return textscan::SplitTokens(text, delimiters, textscan::ETrailingPiece::eDropped);
}

// A lone word without a following delimiter yields nothing; the rest after the first
// token's delimiter is returned unchanged, further delimiters included.
std::vector<std::string> TEventLog::MultiStringFirstTok(std::string& text, const char* delimiters) {
  std::vector<std::string> tokens;
  if (delimiters == nullptr) return tokens;
  const textscan::sFirstToken split = textscan::SplitFirstToken(text, delimiters);
  if (!split.found) return tokens;
  tokens.emplace_back(split.token);
  if (!split.rest.empty()) tokens.emplace_back(split.rest);
  return tokens;
}

// Only leading blanks and tabs go; everything from the first other character on stays.
std::string TEventLog::ExtractString(const char* text) {
  if (text == nullptr) return std::string();
  return std::string(textscan::WithoutLeadingBlanks(text));
}

bool TEventLog::CommentedCode(const char* line) {
  return line != nullptr && textscan::IsCommentLine(line);
}

// Accepts the path only when it is no wildcard, device or remote host, is absolute, and is
// an existing regular file, tested exactly as spelled. A relative path is refused because the
// collector and the decompressors it runs need not resolve it against the same directory.
bool TEventLog::ValidFile(std::string path) {
  if (path.find('*') != std::string::npos) return false;
  if (path.compare(0, 5, "/dev/") == 0) return false;
  if (path.find('@') != std::string::npos) return false;
  if (path.empty() || path.front() != '/') return false;
  return TOSSpecific::FileExists(path);
}

// One map per path, in list order, with the two properties by which associations find the
// log again; the list is only appended to.
void TEventLog::GetMessageLogProperties(std::vector<std::string> files, TRecordList* records) {
  for (const std::string& file : files) {
    m_currentInstance.clear();
    SetProperty(m_currentInstance, eventlog_schema::kName, TCIMValue(file));
    SetProperty(m_currentInstance, eventlog_schema::kCreationClassName, MessageLogClassValue());
    records->push_back(m_currentInstance);
  }
}

int TEventLog::GetLogRecordProperties(std::string logFile, TRecordList* records) {
  TLogRecordList collected;
  CollectLogRecords(logFile, &collected);
  for (std::size_t index = 0; index < collected.Size(); ++index) {
    records->push_back(collected.TakeProperties(index));
  }
  return 0;
}

bool TEventLog::MakeAssociation(std::string className) {
  return MakeRecordAssociations(*this, className);
}

PropertyMap TEventLog::GetRecordProperties(std::string line) {
  sLogRecord record;
  ReadRecordLine(*this, m_clock, line, &record);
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

// ---- The record branch behind GetLogInfo and GetLogRecordProperties.

// The journal's newest entries up to the cap, newest first, numbered as a file's records are;
// the truncation message as for a file, and so is the containment of memory that runs out.
void TEventLog::CollectJournalRecords(const std::string& dir, TLogRecordList* records) {
  std::vector<sLogRecord> entries;
  bool truncated = false;
  bool read = false;
  if (!WithinMemory([&] {
        read = ReadJournalRecords(*this, m_clock, dir, m_recordCap, &entries, &truncated);
      })) {
    WriteStatus(kReadFailedMessage + dir);
    return;
  }
  if (!read) return;
  if (truncated) {
    Write(dir + " Log collection truncated after " + std::to_string(entries.size()) + " entries",
          kTruncationSeverity);
  }
  if (entries.empty()) return;
  if (!WithinMemory([&] { AddRecords(dir, entries, records); })) {
    WriteStatus(kReadFailedMessage + dir);
  }
}

// The records join the list where they lie, numbered in order; memory that runs out leaves
// none of them behind (at most the log's name) and uses up no number.
void TEventLog::AddRecords(const std::string& log, std::vector<sLogRecord>& built,
                           TLogRecordList* records) {
  uint64_t next = gNextRecordId;
  for (sLogRecord& record : built) record.recordId = next++;
  records->AddLog(log, std::move(built));
  gNextRecordId = next;
}

// The newest lines of the log, up to the cap, newest first: first those of the current text,
// then, only while more are needed, those of the rotated files from the newest one on. The
// result is the same as cutting the rotated texts (oldest first) and the current text joined
// into one, but only the bytes of the kept lines are ever cut, and a rotated file is read only
// when the newer texts hold no more lines than the cap.
//
// The current file may be rotated between its read and that of the rotated files: the newest
// rotated text then begins with the whole current text read before, and the current text's
// lines are left out, so that no line gives two records.
//
// Memory that runs out while the log is read, cut or held costs this log only: none of its
// records is kept, its texts are released, and the log is reported as unreadable. The records
// of earlier logs stay, and the caller goes on with the next log.
// The trace texts are fixed: they are GetLogRecordProperties', which this runs for.
void TEventLog::CollectLogRecords(const std::string& logFile, TLogRecordList* records) {
  WriteDebug("Entering TEventLog::GetLogRecordProperties routine");
  bool read = false;
  if (!WithinMemory([&] { read = ReadLogRecords(logFile, records); })) {
    WriteStatus(kReadFailedMessage + logFile);
    return;
  }
  if (!read) return;
  WriteDebug("Exiting TEventLog::GetLogRecordProperties routine");
}

// CollectLogRecords without the containment of memory failures. The records are read into a
// list of this log's own and joined to `records` only once nothing can fail any more, so an
// exception leaves `records` as it was (a log name without records at most). False when the
// log gave nothing (its Status message written).
bool TEventLog::ReadLogRecords(const std::string& logFile, TLogRecordList* records) {
  std::string current;
  try {
    if (TOSSpecific::FileExists(logFile)) current = TOSSpecific::CaptureFile(logFile);
  } catch (const THVXException&) {
    WriteStatus(kReadFailedMessage + logFile);
    return false;
  }

  TNewestLines newest(m_recordCap);
  // The current text's unfinished last line is no record.
  bool needOlder = newest.Take(current, false);
  bool anyText = !current.empty();

  // Kept alive until the kept lines are copied: they are views into them.
  std::deque<std::string> rotatedTexts;
  if (needOlder) {
    // The first rotation record of the file counts.
    const auto first = m_firstRotationRecord.find(logFile);
    if (first != m_firstRotationRecord.end()) {
      const sLogConf* const conf = &m_rotationRecords[first->second];
      TLogRotate logRotate(GetInfoHandle());
      logRotate.ReadRotatedLogDataNewestFirst(*conf, [&](std::string text) {
        if (text.empty()) return true;
        anyText = true;
        if (rotatedTexts.empty() && !current.empty() &&
            std::string_view(text).substr(0, current.size()) == current) {
          // Rotated since it was read: this text holds the current one, which is dropped.
          newest = TNewestLines(m_recordCap);
          std::string().swap(current);
        }
        rotatedTexts.push_back(std::move(text));
        // Each rotated text is complete and ends in a line feed.
        return newest.Take(rotatedTexts.back(), true);
      });
    }
  }

  if (!anyText) {
    WriteStatus("Log File(s) may be empty: " + logFile);
    return false;
  }

  const std::vector<std::string_view>& lines = newest.Lines();
  if (newest.Overflowed()) {
    Write(logFile + " Log collection truncated after " + std::to_string(lines.size()) + " entries",
          kTruncationSeverity);
  }

  // The records copy their fields from the lines, which are views into the texts: the texts
  // are released only once the records are built, and before the list grows.
  std::vector<sLogRecord> read(lines.size());
  for (std::size_t index = 0; index < lines.size(); ++index) {
    // Every line gives a record: its time stamp is always set.
    ReadRecordLine(*this, m_clock, lines[index], &read[index]);
  }
  std::string().swap(current);
  rotatedTexts.clear();

  AddRecords(logFile, read, records);
  return true;
}
