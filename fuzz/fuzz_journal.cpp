// One line of `journalctl -o json` output (ReadJournalEntry), whatever the bytes.
//
// Checked: a line that gives no entry leaves the entry empty, and a line that gives one gives
// it again, field for field, when it is read a second time into an entry left over from
// another line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzzsupport.h"
#include "readers/journal/journalentry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  sJournalEntry entry;
  entry.message = "left over";
  const bool read = ReadJournalEntry(line, &entry);
  const std::string detail(line);
  if (!read) {
    HVX_FUZZ_CHECK(!entry.hasRealtime && entry.realtime == 0, detail);
    HVX_FUZZ_CHECK(entry.hostName.empty() && entry.source.empty() && entry.message.empty(), detail);
    return 0;
  }
  sJournalEntry again;
  again.hostName = "left over";
  HVX_FUZZ_CHECK(ReadJournalEntry(line, &again), detail);
  HVX_FUZZ_CHECK(again.hasRealtime == entry.hasRealtime && again.realtime == entry.realtime,
                 detail);
  HVX_FUZZ_CHECK(again.hostName == entry.hostName && again.source == entry.source &&
                     again.message == entry.message,
                 detail);
  return 0;
}
