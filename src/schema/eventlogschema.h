// The schema of the classes that the plug-in serves: their names, their properties and keys,
// and the classes that an association's references point to. Every file of the plug-in takes
// these names from here, and the schema file that the plug-in ships (eventlog.schema.json,
// which hosts load to build their repository) is written from the same table at build time.
#pragma once

#include <cstddef>

namespace eventlog_schema {

// ---- Classes
inline constexpr char kMessageLogClass[] = "QORXA_LinuxMessageLog";
inline constexpr char kRecordClass[] = "QORXA_LinuxEventLogRecord";
inline constexpr char kAssociationClass[] = "QORXA_RecordInEventLog";

// ---- Properties of the message log
inline constexpr char kCreationClassName[] = "CreationClassName";
inline constexpr char kName[] = "Name";

// ---- Properties of the record, in ascending byte order (CreationClassName as above)
inline constexpr char kHostName[] = "HostName";
inline constexpr char kLogCreationClassName[] = "LogCreationClassName";
inline constexpr char kLogName[] = "LogName";
inline constexpr char kMessage[] = "Message";
inline constexpr char kMessageTimestamp[] = "MessageTimestamp";
inline constexpr char kRecordId[] = "RecordID";
inline constexpr char kSource[] = "Source";

// ---- References of the association
inline constexpr char kLogRecord[] = "LogRecord";
inline constexpr char kMessageLog[] = "MessageLog";

struct sReference {
  const char* property;
  const char* targetClass;
};

struct sClass {
  const char* name;
  const char* const* keys;  // the key properties, in ascending byte order
  std::size_t keyCount;
  const sReference* references;  // for an association: its references, in key order
  std::size_t referenceCount;
};

inline constexpr const char* kMessageLogKeys[] = {kCreationClassName, kName};
inline constexpr const char* kRecordKeys[] = {kCreationClassName, kLogCreationClassName, kLogName,
                                              kRecordId};
inline constexpr const char* kAssociationKeys[] = {kLogRecord, kMessageLog};
inline constexpr sReference kAssociationReferences[] = {{kLogRecord, kRecordClass},
                                                        {kMessageLog, kMessageLogClass}};

// The served classes, in the order in which a host requests them when it is not told which:
// an association after the classes its references point to.
inline constexpr sClass kClasses[] = {
    {kMessageLogClass, kMessageLogKeys, 2, nullptr, 0},
    {kRecordClass, kRecordKeys, 4, nullptr, 0},
    {kAssociationClass, kAssociationKeys, 2, kAssociationReferences, 2},
};

}  // namespace eventlog_schema
