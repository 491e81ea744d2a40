// TEventLog: the collector of the three event-log classes. It reads the syslog
// configuration, derives the log files, and builds message-log, record and association
// instances.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/host.h"
#include "readers/lines/syslogclock.h"
#include "recordlist.h"
#include "tlog.h"
#include "tlogrotate.h"

class TEventLog : public TLog {
 public:
  explicit TEventLog(std::shared_ptr<NQORHVX20::ICIMClass> cimClass);
  TEventLog(std::shared_ptr<NQORHVX20::ICIMClass> cimClass,
            NQORHVX20::TPluginManagerProvider* provider);
  ~TEventLog() override;

  // The data request: for the message-log and record classes, reads the whole list
  // (GetLogInfo) and makes one instance per entry, a failing instance costing only itself;
  // for the association class, MakeAssociation. True when any instance was made.
  bool GetCIMInstances(std::string className) override;
  using TLog::GetCIMInstances;

  // The collection driver: the property maps of the collector's class, message logs or
  // records, from the syslog configuration. Empty when the configuration cannot be read, is
  // empty, or names no usable log.
  TRecordList GetLogInfo();

  // ---- syslog configuration and text helpers
  // The log files that the configuration text names: the rules' actions, lexically
  // normalised, that ValidFile accepts, each once, in rule order, then the default logs that
  // exist and are not named.
  std::vector<std::string> GetLogEntryInfo(std::string configText);
  // Tokens ended by a delimiter; the piece after the last delimiter is not a token.
  std::vector<std::string> MultiStringTok(std::string& text, const char* delimiters);
  // The first token and the whole rest after its delimiter (zero, one or two entries).
  std::vector<std::string> MultiStringFirstTok(std::string& text, const char* delimiters);
  // The text from its first character other than blanks and tabs on.
  std::string ExtractString(const char* text);
  // True when the first character other than blanks and tabs is "#".
  bool CommentedCode(const char* line);
  // True for a path that is no wildcard, device or remote host, begins with "/", and is an
  // existing regular file.
  bool ValidFile(std::string path);

  // ---- instances
  // Appends one message-log map (Name, CreationClassName) per file, in order.
  void GetMessageLogProperties(std::vector<std::string> files, TRecordList* records);
  // Appends the record maps of one log file: its newest lines up to the record cap, newest
  // first, from the current file and then its rotated files; returns 0.
  int GetLogRecordProperties(std::string logFile, TRecordList* records);
  // The properties that one line gives (HostName, Message, MessageTimestamp, Source).
  PropertyMap GetRecordProperties(std::string line);
  // The date-time of a time-stamp text, read against the collector's "today".
  NQORHVX20::TCIMDateTime GetDate(std::string text);
  // 1 to 12 for "Jan" to "Dec", 0 for any other name.
  uint32_t GetMonth(std::string name);
  // Adds the record key properties with the next record number to the current map.
  void GetLogRecordKeyProperties();
  // Ties each held record to its held message log (see MakeRecordAssociations).
  bool MakeAssociation(std::string className);

 private:
  // The driver and the record branch behind GetLogInfo and GetLogRecordProperties: records are
  // held as fields read from their lines, and their maps are built as they are taken.
  void CollectLogInfo(TRecordList* result, TLogRecordList* records);
  // The log file list of GetLogEntryInfo from candidate paths, in order: each normalised,
  // listed once and only when ValidFile accepts it, then the defaults not listed.
  std::vector<std::string> ListLogFiles(const std::vector<std::string>& candidates);
  // The records of one log (or of the journal) appended to `records`. Memory that runs out
  // meanwhile costs that log only: "Could not read data from file PATH" at Status, no record of
  // it kept, and the records held before left as they were.
  void CollectLogRecords(const std::string& logFile, TLogRecordList* records);
  void CollectJournalRecords(const std::string& dir, TLogRecordList* records);
  // Appends one log's records, read apart, numbering them.
  void AddRecords(const std::string& log, std::vector<sLogRecord>& built, TLogRecordList* records);
  // CollectLogRecords' reading, whose memory failures pass to it; false when the log gave no
  // record list (its Status message written).
  bool ReadLogRecords(const std::string& logFile, TLogRecordList* records);

  PropertyMap m_currentInstance;
  uint64_t m_recordCap = 1024;
  std::vector<sLogConf> m_rotationRecords;
  // Each log file's first record among m_rotationRecords.
  std::unordered_map<std::string, std::size_t> m_firstRotationRecord;
  // "Today" and the zone lookups for the time stamps of this collector's run, taken at the
  // first time stamp.
  TSyslogClock m_clock;
};
