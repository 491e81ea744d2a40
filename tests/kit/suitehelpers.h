// Small helpers that several test suites share: the names of the classes that the collector
// serves, the severity of its truncation message, an environment variable or the time zone set
// for one scope, a file's contents, the place of a call among the recorded host calls, text split
// or joined the way the suites compare it, and the names of parameterised cases.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hostkit.h"

namespace hvxkit {

// Written out here rather than taken from the plug-in, so that a changed name in the plug-in
// shows as a failing test.
inline constexpr char kMessageLogClass[] = "QORXA_LinuxMessageLog";
inline constexpr char kRecordClass[] = "QORXA_LinuxEventLogRecord";
inline constexpr char kAssociationClass[] = "QORXA_RecordInEventLog";

// The severity of the message that says a log's records were cut at the cap: 100, a level that
// ILogger has no enumerator for, so the suites name it here once.
inline constexpr auto kTruncationSeverity = static_cast<NQORHVX20::ILogger::EHVXLogSeverity>(100);

// The variable set to `value` (or, with a null value, unset) for the life of the object; the
// value the process had before comes back afterwards, also when the test fails early.
class TEnvironmentVariable {
 public:
  TEnvironmentVariable(const char* name, const char* value) : m_name(name) {
    if (const char* saved = std::getenv(name)) m_saved = saved;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~TEnvironmentVariable() {
    if (m_saved) {
      setenv(m_name.c_str(), m_saved->c_str(), 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }
  TEnvironmentVariable(const TEnvironmentVariable&) = delete;
  TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_saved;
};

// The whole contents of a file ("" when it cannot be read).
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// TZ set to `zone` and the C library's zone rules reloaded for the life of the object; the
// previous zone comes back afterwards.
class TScopedZone {
 public:
  explicit TScopedZone(const char* zone) : m_variable(std::in_place, "TZ", zone) { tzset(); }
  ~TScopedZone() {
    m_variable.reset();
    tzset();
  }
  TScopedZone(const TScopedZone&) = delete;
  TScopedZone& operator=(const TScopedZone&) = delete;

 private:
  std::optional<TEnvironmentVariable> m_variable;
};

// The number of the `nth` call of `operation` among `calls` (with exactly `argument`, when one
// is given), counted from 1 as FailNthCall counts them; 0 when there are fewer such calls.
inline std::size_t NthCallNumber(const std::vector<THostCall>& calls, const std::string& operation,
                                 std::size_t nth,
                                 const std::optional<std::string>& argument = std::nullopt) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].operation == operation && (!argument || calls[i].argument == *argument) &&
        ++seen == nth)
      return i + 1;
  }
  return 0;
}

// The message of the THVXException that `action` raises, or "no exception".
template <class Action>
std::string FailureOf(const Action& action) {
  try {
    action();
  } catch (const NQORHVX20::THVXException& error) {
    return error.GetMessage();
  }
  return "no exception";
}

// The text with its line feeds, carriage returns, tabs and NUL bytes spelled out, for the
// traces of table cases.
inline std::string Shown(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    switch (c) {
      case '\n':
        shown += "\\n";
        break;
      case '\r':
        shown += "\\r";
        break;
      case '\t':
        shown += "\\t";
        break;
      case '\0':
        shown += "\\0";
        break;
      default:
        shown += c;
    }
  }
  return shown;
}

// The lines of a text without their line feeds; a final line feed ends the last line and
// starts none.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The parts one after the other.
inline std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const std::vector<std::string>& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A parameterised test's name from its case's `name`: letters and digits kept, every other
// byte an underscore, as test names allow.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

}  // namespace hvxkit
