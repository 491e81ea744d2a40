// One log line -> its record properties (TEventLog::GetRecordProperties), and the pure line
// scanners (MatchSyslogLine, SplitSyslogLine) under it.
//
// Checked: nothing escapes; the scanners accept exactly the lines that the line expression
// matches in full with Boost.Regex, with the same four groups; the split's views lie inside the
// line; the record has a time stamp always, a message exactly when the split gives one, host
// name and source exactly as split (which is the collector's first-token split of the source
// field at a blank), and its time stamp is the one that GetDate gives for the
// split's stamp text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
using NQORHVX20::TCIMValue;

struct TFixture {
  hvxkit::THostKit kit;
  // One collector for the whole run, as one collection reads all its lines with one.
  std::unique_ptr<TEventLog> collector;

  TFixture() {
    collector =
        std::make_unique<TEventLog>(kit.Class(eventlog_schema::kRecordClass), kit.Provider());
  }
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

std::string Text(const PropertyMap& properties, const char* name) {
  const auto found = properties.find(name);
  return found == properties.end() ? std::string() : found->second.ToString();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hvxfuzz::UseZoneWithTransitions();
  Fixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFixture& fixture = Fixture();
  TEventLog& collector = *fixture.collector;
  const std::string line(reinterpret_cast<const char*>(data), size);

  hvxfuzz::NoEscape("the line parsing", [&] {
    sSyslogLine groups;
    const bool matched = MatchSyslogLine(line, &groups);
    const std::optional<std::string> differs =
        hvxfuzz::ScannerDiffers(kSyslogLinePattern, line, matched,
                                {groups.timestamp, groups.source, groups.colons, groups.message});
    HVX_FUZZ_CHECK(!differs, *differs + " in " + Printable(line));

    const sSyslogFields fields = SplitSyslogLine(line);
    for (const std::string_view part :
         {fields.stamp, fields.hostName, fields.source, fields.message}) {
      HVX_FUZZ_CHECK(hvxfuzz::Inside(part, line), Printable(line));
    }
    HVX_FUZZ_CHECK(
        fields.shape != ELineShape::eOther || (fields.stamp == line && fields.message == line),
        Printable(line));
    // A classic line whose stamp has no fraction is read from the line expression's groups.
    const std::size_t stampEnd =
        matched ? static_cast<std::size_t>(groups.timestamp.data() - line.data()) +
                      groups.timestamp.size()
                : 0;
    const bool plainClassic = matched && (stampEnd == line.size() || line[stampEnd] != '.');
    HVX_FUZZ_CHECK(!plainClassic || fields.shape == ELineShape::eClassic, Printable(line));
    // Host name and source are the source field cut as the collector's first-token splitter
    // cuts it at a blank.
    if (plainClassic && !groups.colons.empty()) {
      std::string source(groups.source);
      const std::vector<std::string> split = collector.MultiStringFirstTok(source, " ");
      HVX_FUZZ_CHECK(fields.hostName == (split.size() > 0 ? split[0] : std::string()),
                     Printable(line));
      HVX_FUZZ_CHECK(fields.source == (split.size() > 1 ? split[1] : std::string()),
                     Printable(line));
    }

    const PropertyMap properties = collector.GetRecordProperties(line);
    const auto stamp = properties.find("MessageTimestamp");
    HVX_FUZZ_CHECK(stamp != properties.end() && stamp->second.GetDateTimePtr() != nullptr,
                   Printable(line));
    // A stamp without fraction, classic or the whole line, is read as GetDate reads it.
    if (plainClassic || fields.shape == ELineShape::eOther) {
      HVX_FUZZ_CHECK(
          *stamp->second.GetDateTimePtr() == collector.GetDate(std::string(fields.stamp)),
          Printable(line));
    }
    HVX_FUZZ_CHECK(Text(properties, "Message") == fields.message, Printable(line));
    HVX_FUZZ_CHECK(Text(properties, "HostName") == fields.hostName, Printable(line));
    HVX_FUZZ_CHECK(Text(properties, "Source") == fields.source, Printable(line));
    for (const auto& [name, value] : properties) {
      HVX_FUZZ_CHECK(!value.IsNull(), name + " is null for " + Printable(line));
      if (value.GetStringPtr() != nullptr)
        HVX_FUZZ_CHECK(!value.GetStringPtr()->empty(), name + " is empty for " + Printable(line));
    }
  });

  hvxfuzz::ForgetInput(fixture.kit);
  return 0;
}
