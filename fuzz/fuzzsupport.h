// What the fuzz targets share: failures that stop the run with a readable reason, a guard that
// no exception leaves the code under test, the fences that keep fuzzed configurations from
// reaching outside the fuzz tree, and the end of each input on a kit shared by all inputs.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>
#include <string_view>

#include "hostkit.h"

namespace hvxfuzz {

// Bytes as C-style escapes, so that a failure report shows the input that caused it.
inline std::string Printable(std::string_view text, std::size_t limit = 400) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    }
  }
  if (text.size() > limit) out += "...";
  return out;
}

// An invariant is broken: libFuzzer keeps the input as a crash.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "==fuzz== invariant broken: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

#define HVX_FUZZ_CHECK(condition, detail)                                           \
  do {                                                                              \
    if (!(condition)) ::hvxfuzz::Fail(std::string(#condition) + " -- " + (detail)); \
  } while (0)

// Runs `body`; an exception that leaves it is a failure, since nothing may propagate from the
// collectors to the host.
template <class TBody>
void NoEscape(const char* what, TBody&& body) {
  try {
    body();
  } catch (const std::exception& error) {
    Fail(std::string(what) + " let an exception escape: " + error.what());
  } catch (...) {
    Fail(std::string(what) + " let an exception of unknown type escape");
  }
}

// The host's root is a convenience, not a boundary: a fuzzed path with ".." would read the
// machine's own files (a blocking /proc file would pass for a hang), and an uncompress command
// given as a path would run any program there with "-c FILE", a shell among them. Such reads
// and commands fail as host errors instead, which the plug-in handles like any other. Bare
// command names are looked up on PATH, which the tree target points at a directory of
// decompressors only.
inline void FenceIn(hvxkit::THostKit& kit) {
  kit.FailCall("TOSSpecific::CaptureFile", "..", "fuzz fence: path leaves the tree");
  kit.FailCall("TOSSpecific::ListDir", "..", "fuzz fence: path leaves the tree");
  kit.FailCall("TOSSpecific::SpawnProcess", "/", "fuzz fence: command given as a path");
}

// Ends one input on a kit that lives for the whole run: the kit records every host call and log
// message, which over millions of inputs would grow without bound; its fault rules stay.
inline void ForgetInput(hvxkit::THostKit& kit) {
  kit.ClearCalls();
  kit.ClearLogs();
}

// A fixed zone with summer time, independent of the machine's zone data, so that the offsets of
// stamps on both sides of a transition, and inside the transitions' hours, are exercised.
inline void UseZoneWithTransitions() {
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
}

}  // namespace hvxfuzz
