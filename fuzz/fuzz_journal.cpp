// One line of `journalctl -o json` output (ReadJournalEntry): the one-pass reading of the
// usual lines and the JSON library's reading of any line agree.
//
// Checked: both give the same answer (an entry or none) and, for an entry, the same realtime,
// host name, source and message, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzzsupport.h"
#include "readers/journal/journalentry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  sJournalEntry fast;
  sJournalEntry library;
  const bool fastRead = ReadJournalEntry(line, &fast);
  const bool libraryRead = ReadJournalEntryThroughLibrary(line, &library);
  const std::string detail(line);
  HVX_FUZZ_CHECK(fastRead == libraryRead, detail);
  HVX_FUZZ_CHECK(fast.hasRealtime == library.hasRealtime, detail);
  HVX_FUZZ_CHECK(fast.realtime == library.realtime, detail);
  HVX_FUZZ_CHECK(fast.hostName == library.hostName, detail);
  HVX_FUZZ_CHECK(fast.source == library.source, detail);
  HVX_FUZZ_CHECK(fast.message == library.message, detail);
  return 0;
}
