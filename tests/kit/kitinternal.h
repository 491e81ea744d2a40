// Shared between the kit's own files; tests do not use it.
#pragma once

#include <memory>

#include "hostkit.h"

namespace hvxkit {

// While one exists, the host calls that the kit makes itself (looking up classes, finding the
// plug-in manager) are not recorded, counted or faulted, so that Calls() shows only the
// plug-in's calls.
class TKitSuspension {
 public:
  TKitSuspension();
  ~TKitSuspension();
  TKitSuspension(const TKitSuspension&) = delete;
  TKitSuspension& operator=(const TKitSuspension&) = delete;

 private:
  THostKit::TImpl* m_kit;
};

// The live kit's plug-in manager, or the root object's when no kit is alive.
std::shared_ptr<NQORHVX20::THostPluginManager> ActivePluginManager();

}  // namespace hvxkit
