// hvxhost's text formats: instances on standard output (MOF or JSON Lines) and log lines on
// standard error. Pure functions over host objects, so that the formats can be checked
// without running the program.
#pragma once

#include <string>

#include "host/host.h"

namespace hvxhost {

enum class EFormat { eMof, eJson };

// Appends one committed instance of the host's repository:
// MOF: "instance of CLASS", "{", one `    Name = "value";` line per property in the order set
// (a null value as NULL, bytes as they are), "};" and an empty line.
// JSON: one line {"class":...,"path":...,"properties":{...}}, properties in the order set,
// values as strings (null for a null value); invalid UTF-8 becomes U+FFFD.
void AppendInstance(std::string& out, const NQORHVX20::ICIMInstance& instance, EFormat format);

// Severities 0-4 by name, from the least to the most detailed.
// Returns the severity, or -1 for a name that is none of "error", "warning", "status",
// "debug", "verbose".
int LogLevelFromName(const std::string& name);

// True when a message of `severity` is shown at the most detailed level `level` (0-4):
// severities up to `level`, and every severity outside 0-4.
bool ShowLogMessage(int severity, int level);

// "LEVEL: message\n", LEVEL the severity's name, or its number outside 0-4.
std::string FormatLogLine(int severity, const std::string& message);

}  // namespace hvxhost
