// One entry of the journal as `journalctl -o json` writes it: one JSON object per line, each
// field a member whose value is a string, an array of byte values (for text that is no UTF-8,
// or binary data), or an array of such values (a field that the entry holds more than once).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What a journal entry gives a record. An empty text stands for a field that the entry does
// not give (or gives empty).
struct sJournalEntry {
  // __REALTIME_TIMESTAMP: microseconds since the epoch, when the entry has a valid one.
  bool hasRealtime = false;
  uint64_t realtime = 0;
  // _HOSTNAME.
  std::string hostName;
  // SYSLOG_IDENTIFIER, else _COMM; followed by "[PID]" (PID from _PID, else SYSLOG_PID) when
  // the entry names a process. A pid without a name gives "[PID]" alone.
  std::string source;
  // MESSAGE.
  std::string message;
};

// Reads one line of `journalctl -o json` output into `entry` (which it resets first). Each field
// is read alike: a string gives its text, a byte array its bytes, a list of values its first
// entry (a string or byte array itself), anything else (null, numbers, objects) nothing. The
// realtime must be a decimal string that fits in 64 bits, or the entry has none. Returns false,
// leaving `entry` empty, when the line holds no JSON object, which includes a line with
// anything but blanks after the object.
// The line is read by the JSON library, keeping only the members that a record uses.
bool ReadJournalEntry(std::string_view line, sJournalEntry* entry);
