// File and process access. Every path is resolved below the host's root directory (default
// "/"); the root is a convenience for tests and demos, not a security boundary.
#pragma once

#include <string>
#include <vector>

#include "host/hvxexport.h"

namespace NQORHVX20 {

class HVX_API TOSSpecific {
 public:
  // True only for a regular file (after following symbolic links).
  static bool FileExists(std::string path);
  // True only for a directory; the empty path names nothing.
  static bool DirExists(std::string path);
  // Entry names without "." and "..", sorted in byte order. Throws THVXException on failure.
  static std::vector<std::string> ListDir(std::string path);
  // The whole contents of a regular file. Throws THVXException for anything else (FIFO,
  // device, directory) instead of blocking, and when the file cannot be read.
  static std::string CaptureFile(std::string path);
  // Runs the command (looked up on PATH, never through a shell) with the arguments; absolute
  // paths among the arguments are resolved below the root. Returns the whole standard output;
  // the child is always reaped. Throws THVXException when the command cannot be started.
  static std::string SpawnProcess(std::string command, std::vector<std::string> arguments);
};

}  // namespace NQORHVX20
