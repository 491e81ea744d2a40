#include "journal.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <string_view>
#include <utility>

#include "host/host.h"
#include "recordread.h"

using NQORHVX20::TCIMDateTime;
using NQORHVX20::THVXException;
using NQORHVX20::TOSSpecific;

namespace {

const char kPersistentJournal[] = "/var/log/journal";
const char kVolatileJournal[] = "/run/log/journal";

// The texts that the syslog records' reading writes for the same events.
const char kEmptyMessage[] = "Log File(s) may be empty: ";
const char kReadFailedMessage[] = "Could not read data from file ";

const uint64_t kMicrosecondsPerSecond = 1000000;

// The local date-time of the realtime, or false when the C library cannot give it or its year
// does not fit the host's date-time; a date-time that the host refuses passes its exception.
// Under a zone whose offset the host does not carry, the date-time is the same instant in UTC,
// at offset +000.
bool LocalDateTime(uint64_t realtime, TCIMDateTime* result) {
  const uint64_t seconds = realtime / kMicrosecondsPerSecond;
  if (seconds > static_cast<uint64_t>(std::numeric_limits<std::time_t>::max())) return false;
  const auto instant = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&instant, &local) == nullptr) return false;
  if (!DateTimeCarriesOffset(local.tm_gmtoff / 60) && gmtime_r(&instant, &local) == nullptr)
    return false;
  const long year = local.tm_year + 1900L;
  if (year < 0 || year > std::numeric_limits<uint16_t>::max()) return false;
  result->Set(static_cast<uint16_t>(year), static_cast<uint16_t>(local.tm_mon + 1),
              static_cast<uint32_t>(local.tm_mday), static_cast<uint16_t>(local.tm_hour),
              static_cast<uint16_t>(local.tm_min), static_cast<uint16_t>(local.tm_sec),
              static_cast<uint32_t>(realtime % kMicrosecondsPerSecond),
              static_cast<int16_t>(local.tm_gmtoff / 60));
  return true;
}

std::string SkippedMessage(uint64_t count, const std::string& dir) {
  return "Skipped " + std::to_string(count) + (count == 1 ? " line" : " lines") +
         " of journal output that " + (count == 1 ? "is" : "are") + " no JSON object from " + dir;
}

}  // namespace

std::string JournalDirectory() {
  try {
    if (TOSSpecific::DirExists(kPersistentJournal)) return kPersistentJournal;
    if (TOSSpecific::DirExists(kVolatileJournal)) return kVolatileJournal;
  } catch (const THVXException&) {
  }
  return std::string();
}

void ReadJournalRecord(const TLog& log, TSyslogClock& clock, sJournalEntry&& entry,
                       sLogRecord* record) {
  bool stamped = false;
  if (entry.hasRealtime) {
    try {
      stamped = LocalDateTime(entry.realtime, &record->stamp);
    } catch (const THVXException&) {
    }
    if (!stamped) WriteBadDate(log, std::to_string(entry.realtime));
  }
  if (!stamped) record->stamp = FallbackDateTime(clock);
  record->hostName = std::move(entry.hostName);
  record->message = std::move(entry.message);
  record->source = std::move(entry.source);
}

bool ReadJournalRecords(const TLog& log, TSyslogClock& clock, const std::string& dir, uint64_t cap,
                        std::vector<sLogRecord>* records, bool* truncated) {
  *truncated = false;
  cap = std::max<uint64_t>(cap, 1);
  // One entry more than kept tells whether older ones exist. journalctl takes a count up to
  // the largest int; past that it is asked for all entries.
  const std::string asked = cap < static_cast<uint64_t>(std::numeric_limits<int>::max())
                                ? std::to_string(cap + 1)
                                : std::string("all");
  std::string output;
  try {
    output = TOSSpecific::SpawnProcess(
        "journalctl", {"-D", dir, "-n", asked, "-r", "-o", "json", "--all", "--no-pager"});
  } catch (const THVXException&) {
    log.WriteStatus(kReadFailedMessage + dir);
    return false;
  }

  const std::string_view text(output);
  const auto lineFeeds = static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
  records->reserve(records->size() + std::min(cap, lineFeeds + 1));

  // Each entry is one line; an empty line (the end of the text after its last line feed) is
  // none.
  uint64_t entries = 0;
  uint64_t skipped = 0;
  sJournalEntry entry;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (entries == cap) {
      *truncated = true;
      break;
    }
    ++entries;
    if (!ReadJournalEntry(line, &entry)) {
      ++skipped;
      continue;
    }
    records->emplace_back();
    ReadJournalRecord(log, clock, std::move(entry), &records->back());
  }

  if (entries == 0) log.WriteStatus(kEmptyMessage + dir);
  if (skipped != 0) log.WriteStatus(SkippedMessage(skipped, dir));
  return true;
}
