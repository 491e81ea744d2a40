// One time-stamp text -> a date-time (TEventLog::GetDate), with the stamp scanner under it
// (MatchSyslogStamp, ParseSyslogStamp).
//
// Checked: nothing escapes; the scanner accepts exactly the texts that the stamp expression
// matches in full with Boost.Regex, with the same five groups; GetDate always gives a set
// date-time; a text that is no stamp, or one whose numbers do not convert or whose month is
// unknown, gives the fallback 1970-01-01 12:00:00; a parsed stamp gives its own month, day (low
// 16 bits), hour, minute and second, in this year or the one before, or the fallback when the
// host rejects those values.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fuzzsupport.h"
#include "hostkit.h"
#include "oracle.h"
#include "readers/lines/syslogline.h"
#include "readers/lines/syslogstamp.h"
#include "readers/textscan.h"
#include "schema/eventlogschema.h"
#include "teventlog.h"

namespace {

using hvxfuzz::Printable;
using NQORHVX20::TCIMDateTime;

struct TFixture {
  hvxkit::THostKit kit;
  std::unique_ptr<TEventLog> collector;
  TSyslogClock clock;

  TFixture() {
    collector =
        std::make_unique<TEventLog>(kit.Class(eventlog_schema::kRecordClass), kit.Provider());
    clock.TakeNow();
  }
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

bool IsFallback(const TCIMDateTime& date) {
  return date.Year() == 1970 && date.Month() == 1 && date.Day() == 1 && date.Hour() == 12 &&
         date.Minute() == 0 && date.Second() == 0 && date.Microseconds() == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hvxfuzz::UseZoneWithTransitions();
  Fixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFixture& fixture = Fixture();
  const std::string text(reinterpret_cast<const char*>(data), size);

  hvxfuzz::NoEscape("the time-stamp parsing", [&] {
    sSyslogStamp groups;
    const bool matched = MatchSyslogStamp(text, &groups);
    const std::optional<std::string> differs = hvxfuzz::ScannerDiffers(
        kSyslogStampPattern, text, matched,
        {groups.month, groups.day, groups.hour, groups.minute, groups.second});
    HVX_FUZZ_CHECK(!differs, *differs + " in " + Printable(text));

    const TCIMDateTime date = fixture.collector->GetDate(text);
    HVX_FUZZ_CHECK(date.IsSet() && date.ToString().size() == 25, Printable(text));

    sSyslogDate parsed;
    const EStampResult result = ParseSyslogStamp(text, fixture.clock, &parsed);
    if (result != EStampResult::eParsed) {
      HVX_FUZZ_CHECK(IsFallback(date), date.ToString() + " from " + Printable(text));
      return;
    }
    if (IsFallback(date)) {
      // A parsed stamp falls back only when the host rejects its values.
      TCIMDateTime probe;
      bool rejected = false;
      try {
        probe.Set(parsed.year, parsed.month, parsed.day, parsed.hour, parsed.minute, parsed.second,
                  0, parsed.utcOffset);
      } catch (const NQORHVX20::THVXException&) {
        rejected = true;
      }
      HVX_FUZZ_CHECK(rejected, "fallback for the valid stamp " + Printable(text));
      return;
    }
    HVX_FUZZ_CHECK(date.Month() == parsed.month && date.Day() == parsed.day &&
                       date.Hour() == parsed.hour && date.Minute() == parsed.minute &&
                       date.Second() == parsed.second && date.Microseconds() == 0,
                   date.ToString() + " from " + Printable(text));
    const uint16_t year = fixture.clock.Year();
    HVX_FUZZ_CHECK(date.Year() == year || date.Year() == year - 1,
                   date.ToString() + " from " + Printable(text));
  });

  hvxfuzz::ForgetInput(fixture.kit);
  return 0;
}
