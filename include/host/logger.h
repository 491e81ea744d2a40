// The host's logger.
#pragma once

#include <string>

#include "host/hvxexport.h"

namespace NQORHVX20 {

class HVX_API ILogger {
 public:
  // Severities by value. The logger accepts any other value too (the record truncation
  // message uses 100), so the enumeration has a fixed underlying type.
  enum EHVXLogSeverity : int {
    eError = 0,
    eWarning = 1,
    eStatus = 2,
    eDebug = 3,
    eVerbose = 4,
  };

  virtual ~ILogger();
  virtual void Log(EHVXLogSeverity severity, const std::string& message) = 0;
};

}  // namespace NQORHVX20
