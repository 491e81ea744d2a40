// The entry of an observed host operation inside libhvxcore: what every object-model call
// pays when no observer is installed, which is every call outside the tests. A collection
// makes some twenty such calls per record, so the check is inline and reads one flag instead
// of calling across the library's exported interface.
#pragma once

#include <atomic>
#include <string>

#include "hostcontrol.h"

namespace NQORHVX20 {

// True while an observer is installed (SetHostCallObserver with a callable); read relaxed,
// since the observer is installed and removed between the calls that it observes.
extern std::atomic<bool> gHostCallObserved;

inline EHookAction ObserveHostCall(const char* operation, const std::string& argument) {
  if (!gHostCallObserved.load(std::memory_order_relaxed)) return EHookAction::eProceed;
  return NotifyHostCall(operation, argument);
}

}  // namespace NQORHVX20
