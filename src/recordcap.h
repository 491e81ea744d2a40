// The record cap: how many records the collector takes from each log file, read from the
// environment variable HVX_EVENTLOG_MAX.
#pragma once

#include <cstdint>

inline constexpr char kRecordCapVariable[] = "HVX_EVENTLOG_MAX";
inline constexpr uint64_t kDefaultRecordCap = 1024;

struct sRecordCap {
  uint64_t cap = kDefaultRecordCap;
  bool malformed = false;  // the text was given but is no number: the default applies
};

// The cap that the variable's text gives: a decimal number with optional blanks, tabs and
// line ends around it; no text (null), an empty text and 0 mean the default. Signs, other
// characters and numbers beyond 64 bits are malformed.
sRecordCap ReadRecordCap(const char* text);
