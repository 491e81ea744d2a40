// hvxhost's text formats: instances on standard output (MOF, JSON Lines or tables) and log lines on
// standard error. Pure functions over host objects, so that the formats can be checked
// without running the program.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/host.h"

namespace hvxhost {

enum class EFormat { eMof, eJson };

// Appends one committed instance of the host's repository:
// MOF: "instance of CLASS", "{", one `    Name = "value";` line per property in the order set
// (a null value as NULL), "};" and an empty line. Values are escaped as MOF strings are written:
// \" \\ \n \t \r \b \f, any other control character (0x00-0x1f, 0x7f) as \xHHHH, every
// other byte as it is.
// JSON: one line {"class":...,"path":...,"properties":{...}}, properties in the order set,
// values as strings (null for a null value); invalid UTF-8 becomes U+FFFD.
void AppendInstance(std::string& out, const NQORHVX20::ICIMInstance& instance, EFormat format);

// Appends the instances as tables, one per class, in the order of each class's first instance:
// the class name, a header row of the property names (every name that one of the class's
// instances sets, in the order first set), one row per instance in commit order (NULL for a
// null value, an empty cell for a property the instance does not set) and an empty line.
// Columns are as wide as their widest cell and two spaces apart; a cell's control characters
// are escaped as in MOF so that a row stays one line. With `width` > 0 the widest columns are
// narrowed to one width, the largest that lets a row fit in `width` columns (but at least four),
// and each cell cut there ends in "..."; with 0 nothing is cut.
void AppendTables(std::string& out, const std::vector<const NQORHVX20::ICIMInstance*>& instances,
                  std::size_t width);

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
