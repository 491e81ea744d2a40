// TEventLog: the collector of the three event-log classes. It reads the syslog
// configuration, derives the log files, and builds message-log, record and association
// instances.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "recordlist.h"
#include "syslogparse.h"
#include "tlog.h"
#include "tlogrotate.h"

class TEventLog : public TLog {
 public:
  explicit TEventLog(std::shared_ptr<NQORHVX20::ICIMClass> cimClass);
  TEventLog(std::shared_ptr<NQORHVX20::ICIMClass> cimClass,
            NQORHVX20::TPluginManagerProvider* provider);
  ~TEventLog() override;

  bool GetCIMInstances(std::string className) override;
  using TLog::GetCIMInstances;

  // The collection driver: the property maps of the collector's class.
  TRecordList GetLogInfo();

  // ---- syslog configuration and text helpers
  std::vector<std::string> GetLogEntryInfo(std::string configText);
  // Tokens ended by a delimiter; the piece after the last delimiter is not a token.
  std::vector<std::string> MultiStringTok(std::string& text, const char* delimiters);
  // The first token and the whole rest after its delimiter (zero, one or two entries).
  std::vector<std::string> MultiStringFirstTok(std::string& text, const char* delimiters);
  std::string ExtractString(const char* text);
  bool CommentedCode(const char* line);
  bool ValidFile(std::string path);

  // ---- instances
  void GetMessageLogProperties(std::vector<std::string> files, TRecordList* records);
  int GetLogRecordProperties(std::string logFile, TRecordList* records);
  PropertyMap GetRecordProperties(std::string line);
  NQORHVX20::TCIMDateTime GetDate(std::string text);
  uint32_t GetMonth(std::string name);
  void GetLogRecordKeyProperties();
  bool MakeAssociation(std::string className);

 private:
  // The driver and the record branch behind GetLogInfo and GetLogRecordProperties: records are
  // held as fields read from their lines, and their maps are built as they are taken.
  void CollectLogInfo(TRecordList* result, TLogRecordList* records);
  void CollectLogRecords(const std::string& logFile, TLogRecordList* records);
  // The line's properties and time stamp, as GetRecordProperties gives them.
  void ReadRecordLine(std::string_view line, sLogRecord* record);

  PropertyMap m_currentInstance;
  uint64_t m_recordCap = 1024;
  std::vector<sLogConf> m_rotationRecords;
  // "Today" and the zone lookups for the time stamps of this collector's run, taken at the
  // first time stamp.
  TSyslogClock m_clock;
};
