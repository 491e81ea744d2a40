// Reads each argument with TEventLog::GetDate of one collector and prints the date-time's DMTF
// text, then one indented line "SEVERITY MESSAGE" per message that the call wrote. Tests run it
// under a fixed clock and time zone, which the process's own C library then reports.
#include <iostream>

#include "hostkit.h"
#include "teventlog.h"

int main(int argc, char** argv) {
  hvxkit::THostKit kit;
  TEventLog collector(kit.Class("QORXA_LinuxEventLogRecord"), kit.Provider());
  for (int i = 1; i < argc; ++i) {
    kit.ClearLogs();
    const NQORHVX20::TCIMDateTime date = collector.GetDate(argv[i]);
    std::cout << date.ToString() << "\n";
    for (const auto& entry : kit.Logs())
      std::cout << "  " << entry.severity << " " << entry.message << "\n";
  }
  return 0;
}
