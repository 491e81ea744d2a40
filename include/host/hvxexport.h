// Symbol visibility for the host framework's libraries. Everything a plug-in may call or
// catch (interfaces, exception type, run-time type information for dynamic_cast) is exported.
#pragma once

#define HVX_API __attribute__((visibility("default")))
