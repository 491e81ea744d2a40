// Process-wide entry points of the host framework.
#pragma once

#include <memory>

#include "host/cimobjects.h"
#include "host/hvxexport.h"
#include "host/logger.h"

namespace NQORHVX20 {

class HVX_API TRootObject {
 public:
  // The process-wide logger; never null, never owned by the caller.
  static ILogger* GetCoreLogger();
  // The plug-in manager namespace (a TPluginManagerNamespace in a running host), or an empty
  // handle when the host has set none.
  static std::shared_ptr<ICIMNamespace> GetPluginManager();
};

}  // namespace NQORHVX20
