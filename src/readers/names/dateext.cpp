/*
 * Picks out the directory entries that are a log's date-suffixed rotations and orders them newest
 * first. DatedRotations takes the log name off the front of an entry and the ending off its back,
 * and MatchSuffix walks the format over what is left. The fields it reads become one count of
 * seconds through DaysFromCivil, and that count, with the %s digits as tie-breaker, is the sort
 * key. Everything works on the strings passed in; no directory is read here.
 */
#include "readers/names/dateext.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace {

// What a date suffix encodes, ordered as time runs.
struct sSuffixTime {
  int64_t seconds = 0;  // of the date and time fields, from 1970-01-01 00:00:00
  std::string epoch;    // the %s digits without leading zeros; empty when absent or zero

  bool operator<(const sSuffixTime& other) const {
    // With leading zeros gone, a longer digit string is the larger number, so length is compared
    // before text: "999" sorts before "1000". The digits stay text because twenty of them can
    // exceed int64_t.
    return std::make_tuple(seconds, epoch.size(), std::string_view(epoch)) <
           std::make_tuple(other.seconds, other.epoch.size(), std::string_view(other.epoch));
  }
  bool operator==(const sSuffixTime& other) const {
    return seconds == other.seconds && epoch == other.epoch;
  }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Days from 1970-01-01 to the civil date, for any year, month and day numbers.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  // A month past 12 carries into the year: month 13 of 2023 becomes month 1 of 2024. Month 0 stays
  // 0 and ends up as December of the year before.
  year += (month - 1) / 12;
  month = (month - 1) % 12 + 1;
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // Years are counted from March here, so a leap day falls at the end and one formula covers the
  // month lengths: March 1 gives 0, April 1 gives (153 + 2) / 5 = 31.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

int64_t Number(std::string_view digits) {
  int64_t value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// True when the format matches the whole text; the time it encodes goes to `time`.
bool MatchSuffix(std::string_view format, std::string_view text, sSuffixTime* time) {
  int64_t year = 1970, month = 1, day = 1, week = 0, hour = 0, minute = 0, second = 0;
  bool monthOrDay = false;
  std::size_t pos = 0;
  for (std::size_t f = 0; f < format.size(); ++f) {
    // A "%" before a character not handled below, or at the format's end, is compared as a
    // literal.
    if (format[f] == '%' && f + 1 < format.size()) {
      const char conversion = format[f + 1];
      std::size_t width = 0;
      switch (conversion) {
        case 'Y':
          width = 4;
          break;
        case 'm':
        case 'd':
        case 'H':
        case 'M':
        case 'S':
        case 'V':
          width = 2;
          break;
        case 's':
          width = 20;
          break;
        default:
          break;
      }
      if (width != 0) {
        ++f;
        std::size_t end = pos;
        while (end < text.size() && end - pos < width && IsDigit(text[end])) ++end;
        // %s accepts any run of one to twenty digits; the other fields need their full width, so
        // "-2024011" fails "-%Y%m%d".
        if (end == pos || (conversion != 's' && end - pos != width)) return false;
        const std::string_view digits = text.substr(pos, end - pos);
        pos = end;
        switch (conversion) {
          case 'Y':
            year = Number(digits);
            break;
          case 'm':
            month = Number(digits);
            monthOrDay = true;
            break;
          case 'd':
            day = Number(digits);
            monthOrDay = true;
            break;
          case 'H':
            hour = Number(digits);
            break;
          case 'M':
            minute = Number(digits);
            break;
          case 'S':
            second = Number(digits);
            break;
          case 'V':
            week = Number(digits);
            break;
          default: {
            const std::size_t first = digits.find_first_not_of('0');
            time->epoch =
                first == std::string_view::npos ? std::string() : std::string(digits.substr(first));
            break;
          }
        }
        continue;
      }
    }
    if (pos >= text.size() || text[pos] != format[f]) return false;
    ++pos;
  }
  if (pos != text.size()) return false;
  int64_t days = DaysFromCivil(year, month, day);
  // Weeks are counted from January 1, which is enough for ordering: 2024 with week 10 gives
  // 2024-01-01 plus 70 days.
  if (!monthOrDay) days += week * 7;
  time->seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

bool EndsWith(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

}  // namespace

std::string DateSuffixFormat(const sLogConf& conf) {
  if (!conf.dateFormat.empty()) return conf.dateFormat;
  return conf.hourly ? "-%Y%m%d%H" : "-%Y%m%d";
}

std::vector<sDatedRotation> DatedRotations(const std::vector<std::string>& entries,
                                           std::string_view name, std::string_view extension,
                                           std::string_view compressExt, std::string_view format) {
  struct sFound {
    sSuffixTime time;
    const std::string* entry;
    bool compressed;
  };
  std::vector<sFound> found;
  std::string compressedEnding(extension);
  compressedEnding += '.';
  compressedEnding += compressExt;
  for (const std::string& entry : entries) {
    const std::string_view view(entry);
    // An entry shorter than the name fails here too, which keeps the next substr within range.
    if (view.substr(0, name.size()) != name) continue;
    const std::string_view rest = view.substr(name.size());
    for (const bool compressed : {true, false}) {
      const std::string_view ending = compressed ? std::string_view(compressedEnding) : extension;
      // Each attempt needs its own time, since MatchSuffix may set the epoch and still fail
      // further on.
      sSuffixTime time;
      if (EndsWith(rest, ending) &&
          MatchSuffix(format, rest.substr(0, rest.size() - ending.size()), &time)) {
        // The entry is kept by pointer, so sorting moves no names; `entries` outlives `found`.
        // Leaving the loop after a match lists an entry once.
        found.push_back({std::move(time), &entry, compressed});
        break;
      }
    }
  }
  std::sort(found.begin(), found.end(), [](const sFound& a, const sFound& b) {
    if (!(a.time == b.time)) return b.time < a.time;
    return *a.entry < *b.entry;
  });
  std::vector<sDatedRotation> rotations;
  rotations.reserve(found.size());
  for (const sFound& f : found) rotations.push_back({*f.entry, f.compressed});
  return rotations;
}
