// The log records of one collection as they are held between reading the logs and making the
// instances: each record's fields already read from its line, its time stamp already parsed
// and its number already given, but no property map built yet.
//
// A collection holds every record before the first instance is made, so a record is held as
// its read fields (one allocation, the message, for most records) rather than as a property
// map; its entries go to its instance straight from here (SetProperties), or into a map only
// for the callers that ask for maps (TakeProperties). This file is the one definition of which
// properties a record's instance holds, in which order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

// The class-name values of the key properties, built once: copies of them share their text.
const NQORHVX20::TCIMValue& MessageLogClassValue();
const NQORHVX20::TCIMValue& RecordClassValue();

// What a log line gives a record. An empty text stands for a property that the line does not
// give; the time stamp is always given.
struct sLogRecord {
  std::string hostName;
  std::string message;
  std::string source;
  NQORHVX20::TCIMDateTime stamp;
  uint64_t recordId = 0;
  // The record's log among those of its list.
  uint32_t log = 0;
};

// Adds the properties that a line gives ("HostName", "Message", "MessageTimestamp", "Source";
// the empty ones left out) to `properties`, keeping any entry already held under a name. The
// record's texts are moved out.
void AddLineProperties(sLogRecord&& record, NQORHVX20::PropertyMap* properties);

// Adds the record key properties other than "LogName" ("CreationClassName",
// "LogCreationClassName", "RecordID" with the given number), keeping any entry already held.
void AddRecordKeys(uint64_t recordId, NQORHVX20::PropertyMap* properties);

// Records in the order in which their instances are to be made, each tied to one of the logs.
class TLogRecordList {
 public:
  // Later records belong to this log until the next one is started.
  void StartLog(const std::string& logFile);
  // A new, empty record of the log started last, which the caller fills.
  sLogRecord& Append();
  // Starts a log and takes `records` as its records, in their order, where they lie: none of
  // them is moved or copied. Memory that runs out leaves the list as it was but for the log's
  // name.
  void AddLog(const std::string& logFile, std::vector<sLogRecord>&& records);

  std::size_t Size() const { return m_size; }
  bool Empty() const { return m_size == 0; }

  // The property map of a record: the line's properties, "LogName" and the key properties,
  // exactly the map that a record read property by property into a map is given. Each record
  // can be taken once: its texts are moved into the map.
  NQORHVX20::PropertyMap TakeProperties(std::size_t index);
  // Sets the entries of that map on `instance`, in the map's order, each with an empty
  // options map, without building the map. Takes the record as TakeProperties does.
  void SetProperties(std::size_t index, NQORHVX20::ICIMInstance& instance);

 private:
  template <class Visit>
  void VisitProperties(std::size_t index, Visit&& visit);
  sLogRecord& At(std::size_t index);

  std::vector<NQORHVX20::TCIMValue> m_logNames;
  // The records in blocks, each log's read records one block of their own, so that a list of
  // many logs never moves what it holds (nor holds room twice its size), and one of a million
  // records is the vector they were read into. m_starts[i]: the index of block i's first record.
  std::vector<std::vector<sLogRecord>> m_blocks;
  std::vector<std::size_t> m_starts;
  std::size_t m_size = 0;
  // The block of the record visited last: records are mostly visited in order.
  std::size_t m_cursor = 0;
};
