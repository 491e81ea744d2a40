// The host's assertion handler, which receives reports of empty shared handles.
#pragma once

#include "host/hvxexport.h"

namespace NQORHVX20 {

// Counts and logs the report. `expression` is "px != 0" for an empty handle.
HVX_API void HVXAssertionHandler(const char* expression, const char* file, int line);

// True when the handle is usable; otherwise reports it as an empty handle and returns false,
// so that the caller makes no call through it.
template <class Handle>
inline bool HVXCheckHandle(const Handle& handle, const char* file, int line) {
  if (handle) return true;
  HVXAssertionHandler("px != 0", file, line);
  return false;
}

}  // namespace NQORHVX20

#define HVX_HANDLE_OK(handle) ::NQORHVX20::HVXCheckHandle((handle), __FILE__, __LINE__)
