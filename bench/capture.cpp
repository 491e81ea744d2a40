// capture: the floor of the end-to-end benchmarks. It starts, loads no plug-in and reads
// each named file once through the host's TOSSpecific::CaptureFile, the read that no
// collector can avoid through this host interface.
//
//   capture [--root DIR] FILE...
//
// Paths are resolved below DIR as hvxhost resolves the plug-in's paths. Each file's text is
// released before the next one is read, so the peak memory is that of the largest file.
// Prints the number of files and bytes read, with a checksum of one byte per page, so that
// the reads cannot be dropped as unused.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/hvxexception.h"
#include "host/osaccess.h"
#include "hostcontrol.h"

namespace {

constexpr std::size_t kPage = 4096;

int Usage() {
  std::fprintf(stderr, "usage: capture [--root DIR] FILE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--root") == 0) {
      if (i + 1 >= argc) return Usage();
      root = argv[++i];
    } else if (std::strncmp(argv[i], "--root=", 7) == 0) {
      root = argv[i] + 7;
    } else if (std::strcmp(argv[i], "--") == 0) {
      for (++i; i < argc; ++i) files.emplace_back(argv[i]);
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      return Usage();
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.empty()) return Usage();

  try {
    if (!root.empty()) NQORHVX20::SetFileRoot(root);
    std::uint64_t bytes = 0;
    unsigned checksum = 0;
    for (const std::string& file : files) {
      const std::string text = NQORHVX20::TOSSpecific::CaptureFile(file);
      bytes += text.size();
      for (std::size_t at = 0; at < text.size(); at += kPage) {
        checksum = checksum * 31 + static_cast<unsigned char>(text[at]);
      }
    }
    std::printf("%zu files, %llu bytes, checksum %08x\n", files.size(),
                static_cast<unsigned long long>(bytes), checksum);
  } catch (const NQORHVX20::THVXException& error) {
    std::fprintf(stderr, "capture: %s\n", error.what());
    return 1;
  }
  return 0;
}
