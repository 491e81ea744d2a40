// The hostile-input catalogue: fixture trees whose configuration, logs or rotated files hold
// what a careless package or a hostile user may leave there. For each: no crash, no hang, the
// message the failure rules give where they give one, and nothing else lost: the witness log
// beside the hostile part is still collected in full.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "hostkit.h"
#include "suitehelpers.h"

namespace {

using hvxkit::kAssociationClass;
using hvxkit::kMessageLogClass;
using hvxkit::kRecordClass;
using hvxkit::ReadFile;
using hvxkit::THostKit;
using hvxkit::TPluginLibrary;
using hvxkit::TTempTree;
using NQORHVX20::ILogger;
using Strings = std::vector<std::string>;

const char kWitness[] = "/var/log/witness";
const char kWitnessText[] =
    "Jan  5 10:00:00 host app: witness one\n"
    "Jan  5 10:00:01 host app: witness two\n";
const char kRotatedOne[] = "Jan  4 10:00:00 host app: rotated one\n";
const char kRotatedTwo[] = "Jan  3 10:00:00 host app: rotated two\n";
const char kDefaultLog[] = "/var/log/messages";

const char kConfigEmpty[] = "Log configuration file empty";
const char kCapMessage[] = "Eventlog: Could not get integer conversion for MAX_LOGENTRIES string.";

struct TCollected {
  bool escaped = false;
  Strings logs;                             // message-log names in commit order
  std::map<std::string, Strings> messages;  // record messages per log, in commit order
  std::size_t records = 0;
  std::size_t associations = 0;
  std::vector<hvxkit::TLogEntry> entries;
  std::size_t assertions = 0;
};

// One request for the three classes over the tree, through the real plug-in with its info
// handle.
TCollected Collect(const TTempTree& tree, const char* cap = nullptr) {
  hvxkit::TEnvironmentVariable environment("HVX_EVENTLOG_MAX", cap);
  TCollected result;
  THostKit kit;
  kit.SetRoot(tree.Path());
  {
    TPluginLibrary library;
    if (!library.Loaded()) {
      ADD_FAILURE() << library.Error();
      return result;
    }
    library.GiveInfoHandle(kit.Provider());
    try {
      library.GetData(kit, {kMessageLogClass, kRecordClass, kAssociationClass});
    } catch (const NQORHVX20::THVXException& error) {
      result.escaped = true;
      ADD_FAILURE() << "GetData let through: " << error.GetMessage();
    }
    for (const auto& log : kit.Committed(kMessageLogClass))
      result.logs.push_back(THostKit::Property(*log, "Name"));
    for (const auto& record : kit.Committed(kRecordClass)) {
      result.messages[THostKit::Property(*record, "LogName")].push_back(
          THostKit::Property(*record, "Message"));
    }
    result.records = kit.Committed(kRecordClass).size();
    result.associations = kit.Committed(kAssociationClass).size();
    result.assertions = kit.AssertionCount();
  }
  result.entries = kit.Logs();
  return result;
}

std::size_t Count(const TCollected& c, const std::string& log) {
  auto found = c.messages.find(log);
  return found == c.messages.end() ? 0 : found->second.size();
}

bool HasEntry(const TCollected& c, int severity, const std::string& text, bool prefix) {
  for (const auto& entry : c.entries) {
    if (entry.severity != severity) continue;
    if (prefix ? entry.message.rfind(text, 0) == 0 : entry.message == text) return true;
  }
  return false;
}

std::string Reported(const TCollected& c) {
  std::string text;
  for (const auto& entry : c.entries) {
    if (entry.severity <= ILogger::eStatus)
      text += std::to_string(entry.severity) + " " + entry.message + "\n";
  }
  return text;
}

// A literal's bytes, NUL bytes included.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// Deterministic bytes of every value, NUL and line feeds included.
std::string Binary(std::size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// The records the collector makes of a text: its non-empty lines before the last line feed.
std::size_t LineRecords(const std::string& text) {
  std::size_t lines = 0;
  std::size_t start = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
    lines += at > start ? 1 : 0;
    start = at + 1;
  }
  return lines;
}

void WriteWitness(const TTempTree& tree) { tree.Write(kWitness, kWitnessText); }

// The witness with two rotated files and a block that keeps them.
void WriteRotatedWitness(const TTempTree& tree, const std::string& globals = "") {
  WriteWitness(tree);
  tree.Write("/etc/logrotate.conf", globals + "/var/log/witness {\n    rotate 2\n}\n");
  tree.Write("/var/log/witness.1", kRotatedOne);
  tree.Write("/var/log/witness.2", kRotatedTwo);
}

void WriteSyslogConf(const TTempTree& tree, const std::string& extra = "") {
  tree.Write("/etc/syslog.conf", extra + "*.*    /var/log/witness\n");
}

// A decompressor of the tree's own that writes the named file as it stands; `before` runs
// first. The logrotate configuration names it by its absolute path in the real file system,
// since commands are looked up outside the host's root.
std::string WriteDecompressor(const TTempTree& tree, const std::string& before) {
  tree.Write("/bin/fakegz", "#!/bin/sh\n" + before + "\nexec cat -- \"$2\"\n");
  tree.Chmod("/bin/fakegz", 0755);
  return tree.Abs("/bin/fakegz");
}

struct TExpected {
  int severity;
  std::string text;
  bool prefix = false;
};

struct THostileCase {
  std::string name;
  std::function<void(const TTempTree&)> build;
  Strings logs;                                // message logs, in order
  std::map<std::string, std::size_t> records;  // records per log
  std::vector<TExpected> messages;             // must be among the messages
  const char* cap = nullptr;                   // HVX_EVENTLOG_MAX, unset when null
};

std::string Repeat(const std::string& piece, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() < bytes) text += piece;
  return text;
}

const std::size_t kMiB = std::size_t{1} << 20;

std::vector<THostileCase> Catalogue() {
  const Strings witnessOnly = {kWitness};
  const std::map<std::string, std::size_t> twoRecords = {{kWitness, 2}};
  const std::map<std::string, std::size_t> fourRecords = {{kWitness, 4}};
  std::vector<THostileCase> cases;

  // ---- The syslog configuration
  cases.push_back({"SyslogConfLineOfOneMiB",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t, "*.* /var/log/" + std::string(kMiB, 'a') + "\n" +
                                            std::string(kMiB, '*') + "\n");
                     WriteWitness(t);
                   },
                   witnessOnly,
                   twoRecords,
                   {}});
  cases.push_back({"SyslogConfWithNulBytesOutsidePaths",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t, Bytes("\0\0\n*.*\0 /var/log/none\n# \0\n"));
                     WriteWitness(t);
                   },
                   witnessOnly,
                   twoRecords,
                   {}});
  cases.push_back({"SyslogConfNamingAFileWithInvalidUtf8",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t, "*.* /var/log/bad\xff\xfe\xc3(\n");
                     t.Write("/var/log/bad\xff\xfe\xc3(", "Jan  5 10:00:00 host app: \xff\xc0\n");
                     WriteWitness(t);
                   },
                   {"/var/log/bad\xff\xfe\xc3(", kWitness},
                   {{"/var/log/bad\xff\xfe\xc3(", 1}, {kWitness, 2}},
                   {}});
  // The carriage return that ends a line is no part of the action.
  cases.push_back({"SyslogConfWithCrlfLineEnds",
                   [](const TTempTree& t) {
                     t.Write("/etc/syslog.conf", "*.*    /var/log/witness\r\n");
                     WriteWitness(t);
                     t.Write(kDefaultLog, "Jan  5 10:00:00 host app: default\n");
                   },
                   {kWitness, kDefaultLog},
                   {{kWitness, 2}, {kDefaultLog, 1}},
                   {}});
  cases.push_back({"SyslogConfOfBinaryBytes",
                   [](const TTempTree& t) {
                     t.Write("/etc/syslog.conf", Binary(std::size_t{64} * 1024, 7));
                     t.Write(kDefaultLog, "Jan  5 10:00:00 host app: default\n");
                   },
                   {kDefaultLog},
                   {{kDefaultLog, 1}},
                   {}});
  // Special files where the configuration is expected: refused, never read or waited on.
  for (const auto& [name, make] :
       std::vector<std::pair<std::string, std::function<void(const TTempTree&)>>>{
           {"Fifo", [](const TTempTree& t) { t.MakeFifo("/etc/syslog.conf"); }},
           {"Directory", [](const TTempTree& t) { t.MakeDir("/etc/syslog.conf"); }},
           {"DeviceLink", [](const TTempTree& t) { t.Symlink("/dev/zero", "/etc/syslog.conf"); }},
           {"DanglingLink", [](const TTempTree& t) { t.Symlink("missing", "/etc/syslog.conf"); }},
           {"LinkToItself",
            [](const TTempTree& t) { t.Symlink("syslog.conf", "/etc/syslog.conf"); }},
       }) {
    cases.push_back({"SyslogConfIsA" + name,
                     [make = make](const TTempTree& t) {
                       make(t);
                       t.Write(kDefaultLog, "Jan  5 10:00:00 host app: default\n");
                     },
                     {},
                     {},
                     {{ILogger::eStatus, kConfigEmpty}}});
  }

  // ---- Log files
  for (const auto& [name, make] :
       std::vector<std::pair<std::string, std::function<void(const TTempTree&)>>>{
           {"Fifo", [](const TTempTree& t) { t.MakeFifo("/var/log/odd"); }},
           {"Directory", [](const TTempTree& t) { t.MakeDir("/var/log/odd"); }},
           {"DeviceLink", [](const TTempTree& t) { t.Symlink("/dev/zero", "/var/log/odd"); }},
           {"NullDeviceLink", [](const TTempTree& t) { t.Symlink("/dev/null", "/var/log/odd"); }},
           {"DanglingLink", [](const TTempTree& t) { t.Symlink("gone", "/var/log/odd"); }},
           {"LinkToItself", [](const TTempTree& t) { t.Symlink("odd", "/var/log/odd"); }},
       }) {
    cases.push_back({"LogIsA" + name,
                     [make = make](const TTempTree& t) {
                       WriteSyslogConf(t, "*.* /var/log/odd\n");
                       make(t);
                       WriteWitness(t);
                     },
                     witnessOnly,
                     twoRecords,
                     {}});
  }
  cases.push_back({"LogOfOnlyLineFeeds",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t, "*.* /var/log/feeds\n");
                     t.Write("/var/log/feeds", std::string(kMiB, '\n'));
                     WriteWitness(t);
                   },
                   {"/var/log/feeds", kWitness},
                   twoRecords,
                   {}});
  cases.push_back({"LogWithNulBytesAndInvalidUtf8",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t);
                     t.Write(kWitness, std::string(kWitnessText) +
                                           Bytes("Jan  5 10:00:02 host app: a\0b\xff\n"));
                   },
                   witnessOnly,
                   {{kWitness, 3}},
                   {}});
  // Every byte value, NUL and invalid UTF-8 included: each line is a record all the same.
  const std::string binaryLog = Binary(std::size_t{64} * 1024, 13);
  cases.push_back(
      {"LogOfBinaryBytes",
       [binaryLog](const TTempTree& t) {
         WriteSyslogConf(t, "*.* /var/log/binary\n");
         t.Write("/var/log/binary", binaryLog);
         WriteWitness(t);
       },
       {"/var/log/binary", kWitness},
       {{"/var/log/binary", std::min<std::size_t>(LineRecords(binaryLog), 1024)}, {kWitness, 2}},
       {}});
  cases.push_back({"LogWithCrlfLineEnds",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t);
                     t.Write(kWitness,
                             "Jan  5 10:00:00 host app: one\r\nJan  5 10:00:01 host app: two\r\n");
                   },
                   witnessOnly,
                   twoRecords,
                   {}});

  // ---- The logrotate configuration
  for (const auto& [name, make] :
       std::vector<std::pair<std::string, std::function<void(const TTempTree&)>>>{
           {"Fifo", [](const TTempTree& t) { t.MakeFifo("/etc/logrotate.conf"); }},
           {"Directory", [](const TTempTree& t) { t.MakeDir("/etc/logrotate.conf"); }},
           {"DeviceLink",
            [](const TTempTree& t) { t.Symlink("/dev/zero", "/etc/logrotate.conf"); }},
           {"DanglingLink",
            [](const TTempTree& t) { t.Symlink("nowhere", "/etc/logrotate.conf"); }},
       }) {
    cases.push_back({"LogrotateConfIsA" + name,
                     [make = make](const TTempTree& t) {
                       WriteSyslogConf(t);
                       WriteRotatedWitness(t);
                       std::remove(t.Abs("/etc/logrotate.conf").c_str());
                       make(t);
                     },
                     witnessOnly,
                     twoRecords,
                     {}});
  }
  cases.push_back({"LogrotateConfOfBinaryBytes",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t);
                     WriteRotatedWitness(t);
                     t.Write("/etc/logrotate.conf", Binary(std::size_t{64} * 1024, 11));
                   },
                   witnessOnly,
                   twoRecords,
                   {}});
  cases.push_back({"LogrotateConfLinesOfOneMiB",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t);
                     WriteRotatedWitness(t, "# " + std::string(kMiB, 'c') + "\nolddir " +
                                                std::string(kMiB, 'o') + "x\nolddir\n");
                   },
                   witnessOnly,
                   fourRecords,
                   {}});
  cases.push_back({"LogrotateHeaderOfOneMiB",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t);
                     WriteRotatedWitness(t);
                     t.Write("/etc/logrotate.conf", "/var/log/witness " + std::string(kMiB, 'h') +
                                                        " {\n    rotate 2\n}\n");
                   },
                   witnessOnly,
                   fourRecords,
                   {}});
  // The rotate value keeps its carriage return and does not convert.
  cases.push_back({"LogrotateConfWithCrlfLineEnds",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t);
                     WriteRotatedWitness(t);
                     t.Write("/etc/logrotate.conf", "/var/log/witness {\r\n    rotate 2\r\n}\r\n");
                   },
                   witnessOnly,
                   twoRecords,
                   {{ILogger::eWarning, "Could not convert to integer rotate value from 2\r"}}});
  cases.push_back({"LogrotateConfWithNulBytes",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t);
                     WriteRotatedWitness(t);
                     t.Write("/etc/logrotate.conf",
                             Bytes("\0\n/var/log/witness\0 {\n rotate 9\n}\n") +
                                 "/var/log/witness {\n    rotate 2\n}\n");
                   },
                   witnessOnly,
                   fourRecords,
                   {}});
  cases.push_back({"LogrotateConfOfSeveralMiBWithoutBraces",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t);
                     WriteRotatedWitness(t);
                     t.Write("/etc/logrotate.conf",
                             Repeat("rotate 3\n/var/log/witness\n# note\ncompress\n", 4 * kMiB));
                   },
                   witnessOnly,
                   twoRecords,
                   {}});
  cases.push_back({"LogrotateConfOfSeveralMiBWithAnUnclosedBlock",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t);
                     WriteRotatedWitness(t);
                     t.Write("/etc/logrotate.conf",
                             "/var/log/witness {\n" + Repeat("    rotate 2\n", 4 * kMiB));
                   },
                   witnessOnly,
                   twoRecords,
                   {}});
  cases.push_back({"LogrotateConfOfSeveralMiBOfOpeningBraces",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t);
                     WriteRotatedWitness(t);
                     t.Write("/etc/logrotate.conf", Repeat("/var/log/witness {\n{\n", 4 * kMiB));
                   },
                   witnessOnly,
                   twoRecords,
                   {}});
  // One existence test per rotation number up to four thousand million would never end.
  cases.push_back({"RotateCountOfTheLargestNumber",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t);
                     WriteRotatedWitness(t);
                     t.Write("/etc/logrotate.conf",
                             "/var/log/witness {\n    rotate 4294967295\n}\n");
                     t.Write("/var/log/witness.7", "Jan  2 10:00:00 host app: rotated seven\n");
                   },
                   witnessOnly,
                   {{kWitness, 5}},
                   {}});
  cases.push_back(
      {"RotateCountBeyondTheLargestNumber",
       [](const TTempTree& t) {
         WriteSyslogConf(t);
         WriteRotatedWitness(t);
         t.Write("/etc/logrotate.conf", "/var/log/witness {\n    rotate 4294967296\n}\n");
       },
       witnessOnly,
       twoRecords,
       {{ILogger::eWarning, "Could not convert to integer rotate value from 4294967296"}}});
  // Included entries that are no regular files are passed over; the next one is still read.
  for (const auto& [name, make] :
       std::vector<std::pair<std::string, std::function<void(const TTempTree&)>>>{
           {"Fifo", [](const TTempTree& t) { t.MakeFifo("/etc/logrotate.d/a"); }},
           {"Directory", [](const TTempTree& t) { t.MakeDir("/etc/logrotate.d/a"); }},
           {"DeviceLink", [](const TTempTree& t) { t.Symlink("/dev/zero", "/etc/logrotate.d/a"); }},
           {"DanglingLink", [](const TTempTree& t) { t.Symlink("none", "/etc/logrotate.d/a"); }},
           {"BinaryFile",
            [](const TTempTree& t) { t.Write("/etc/logrotate.d/a", Binary(4096, 3)); }},
       }) {
    cases.push_back({"IncludedEntryIsA" + name,
                     [make = make](const TTempTree& t) {
                       WriteSyslogConf(t);
                       WriteRotatedWitness(t);
                       t.Write("/etc/logrotate.conf", "include /etc/logrotate.d\n");
                       make(t);
                       t.Write("/etc/logrotate.d/b", "/var/log/witness {\n    rotate 2\n}\n");
                     },
                     witnessOnly,
                     fourRecords,
                     {}});
  }

  // ---- Rotated files
  for (const auto& [name, make] :
       std::vector<std::pair<std::string, std::function<void(const TTempTree&)>>>{
           {"Fifo", [](const TTempTree& t) { t.MakeFifo("/var/log/witness.1"); }},
           {"Directory", [](const TTempTree& t) { t.MakeDir("/var/log/witness.1"); }},
           {"DeviceLink", [](const TTempTree& t) { t.Symlink("/dev/zero", "/var/log/witness.1"); }},
           {"DanglingLink", [](const TTempTree& t) { t.Symlink("lost", "/var/log/witness.1"); }},
       }) {
    cases.push_back({"RotatedFileIsA" + name,
                     [make = make](const TTempTree& t) {
                       WriteSyslogConf(t);
                       WriteRotatedWitness(t);
                       std::remove(t.Abs("/var/log/witness.1").c_str());
                       make(t);
                     },
                     witnessOnly,
                     {{kWitness, 3}},
                     {}});
    cases.push_back({"CompressedRotatedFileIsA" + name,
                     [make = make](const TTempTree& t) {
                       WriteSyslogConf(t);
                       WriteRotatedWitness(t, "compress\n");
                       std::remove(t.Abs("/var/log/witness.1").c_str());
                       std::remove(t.Abs("/var/log/witness.2").c_str());
                       t.WriteGzip("/var/log/witness.2.gz", kRotatedTwo);
                       make(t);
                       std::rename(t.Abs("/var/log/witness.1").c_str(),
                                   t.Abs("/var/log/witness.1.gz").c_str());
                     },
                     witnessOnly,
                     {{kWitness, 3}},
                     {}});
  }
  cases.push_back({"CompressedRotatedFileIsCorrupt",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t);
                     WriteRotatedWitness(t, "compress\n");
                     t.Write("/var/log/witness.1.gz", "\x1f\x8b\x08" + Binary(2048, 5));
                     t.WriteGzip("/var/log/witness.2.gz", kRotatedTwo);
                   },
                   witnessOnly,
                   {{kWitness, 3}},
                   {}});
  cases.push_back({"CompressedRotatedFileIsTruncated",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t);
                     WriteRotatedWitness(t, "compress\n");
                     t.WriteGzip("/var/log/witness.1.gz", kRotatedOne);
                     const std::string whole = ReadFile(t.Abs("/var/log/witness.1.gz"));
                     t.Write("/var/log/witness.1.gz", whole.substr(0, 10));
                   },
                   witnessOnly,
                   {{kWitness, 3}},
                   {}});
  cases.push_back({"PlainTextNamedGz",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t);
                     WriteRotatedWitness(t, "compress\n");
                     t.Write("/var/log/witness.1.gz", kRotatedOne);
                     t.WriteGzip("/var/log/witness.2.gz", kRotatedTwo);
                   },
                   witnessOnly,
                   {{kWitness, 3}},
                   {}});
  cases.push_back({"DecompressorFails",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t);
                     const std::string command = WriteDecompressor(t, "exit 3");
                     WriteRotatedWitness(t, "compress\nuncompresscmd " + command + "\n");
                     t.Write("/var/log/witness.1.gz", kRotatedOne);
                   },
                   witnessOnly,
                   {{kWitness, 3}},
                   {}});
  cases.push_back({"DecompressorWritesToStandardError",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t);
                     const std::string command = WriteDecompressor(
                         t, "echo 'Jan  1 00:00:00 noise app: from standard error' >&2");
                     WriteRotatedWitness(t, "compress\nuncompresscmd " + command + "\n");
                     t.Write("/var/log/witness.1.gz", kRotatedOne);
                   },
                   witnessOnly,
                   fourRecords,
                   {}});
  cases.push_back({"DecompressorIsMissing",
                   [](const TTempTree& t) {
                     WriteSyslogConf(t);
                     WriteRotatedWitness(t, "compress\nuncompresscmd " + t.Abs("/bin/none") + "\n");
                     t.Write("/var/log/witness.1.gz", kRotatedOne);
                   },
                   witnessOnly,
                   {{kWitness, 3}},
                   {{ILogger::eWarning,
                     "Reading rotated log file /var/log/witness returned exception ", true}}});

  // ---- The record cap: what does not convert gives the default and the Status message.
  for (const char* cap : {"-1", "1e3", "12abc", "18446744073709551616", "0x10", "+5"}) {
    cases.push_back({std::string("CapOf") + cap,
                     [](const TTempTree& t) {
                       WriteSyslogConf(t);
                       t.Write(kWitness,
                               Repeat("Jan  5 10:00:00 host app: line\n", std::size_t{31} * 1030));
                     },
                     witnessOnly,
                     {{kWitness, 1024}},
                     {{ILogger::eStatus, kCapMessage},
                      {hvxkit::kTruncationSeverity,
                       kWitness + std::string(" Log collection truncated after 1024 entries")}},
                     cap});
  }
  for (const auto& [cap, records] : std::vector<std::pair<const char*, std::size_t>>{
           {"18446744073709551615", 1030}, {" 12 ", 12}, {"0", 1024}}) {
    cases.push_back({std::string("CapOf") + cap,
                     [](const TTempTree& t) {
                       WriteSyslogConf(t);
                       t.Write(kWitness,
                               Repeat("Jan  5 10:00:00 host app: line\n", std::size_t{31} * 1030));
                     },
                     witnessOnly,
                     {{kWitness, records}},
                     {},
                     cap});
  }
  return cases;
}

void PrintTo(const THostileCase& c, std::ostream* out) { *out << c.name; }

// A hang (a read that blocks, a search that never ends) must fail the case, not stall the
// suite: the alarm's default action ends the process. The limit is far above any sound run.
const unsigned kHangLimitSeconds = 120;

template <typename TBase>
class TWatched : public TBase {
 protected:
  void SetUp() override { alarm(kHangLimitSeconds); }
  void TearDown() override { alarm(0); }
};

using HostileInputTest = TWatched<::testing::TestWithParam<THostileCase>>;
using HostileTreeTest = TWatched<::testing::Test>;

TEST_P(HostileInputTest, CollectsEverythingElse) {
  const THostileCase& c = GetParam();
  TTempTree tree;
  c.build(tree);
  const TCollected collected = Collect(tree, c.cap);
  EXPECT_FALSE(collected.escaped);
  EXPECT_EQ(collected.logs, c.logs);
  std::map<std::string, std::size_t> records;
  for (const auto& [log, messages] : collected.messages) records[log] = messages.size();
  EXPECT_EQ(records, c.records);
  // Every record belongs to a listed log, so every one has its association.
  EXPECT_EQ(collected.associations, collected.records);
  for (const TExpected& message : c.messages) {
    EXPECT_TRUE(HasEntry(collected, message.severity, message.text, message.prefix))
        << "missing " << message.severity << " " << message.text << "\nseen:\n"
        << Reported(collected);
  }
  // Hostile input is no failure of the collector: nothing reaches the catch-all.
  EXPECT_FALSE(HasEntry(collected, 0, "Eventlog threw unknown exception", false))
      << Reported(collected);
  EXPECT_EQ(collected.assertions, 0u);
  // The witness's own lines come first, newest first, whatever else its rotation gave.
  if (ReadFile(tree.Abs(kWitness)) == kWitnessText && c.records.count(kWitness) != 0) {
    ASSERT_GE(Count(collected, kWitness), 2u);
    const Strings& messages = collected.messages.at(kWitness);
    EXPECT_EQ(Strings(messages.begin(), messages.begin() + 2),
              (Strings{"witness two", "witness one"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, HostileInputTest, ::testing::ValuesIn(Catalogue()),
                         hvxkit::CaseName<THostileCase>);

// A truncated archive: the decompressor writes what it could read, then fails. The records
// are the archive's lines up to the cut; none is garbage, and only the line at the cut can
// be incomplete.
TEST_F(HostileTreeTest, TruncatedArchiveGivesItsLinesUpToTheCut) {
  TTempTree tree;
  WriteSyslogConf(tree);
  WriteRotatedWitness(tree, "compress\n");
  std::string rotated;
  Strings genuine;
  for (int i = 1; i <= 2000; ++i) {
    genuine.push_back("rotated " + std::to_string(i));
    rotated += "Jan  4 10:00:00 host app: " + genuine.back() + "\n";
  }
  tree.WriteGzip("/var/log/witness.1.gz", rotated);
  const std::string whole = ReadFile(tree.Abs("/var/log/witness.1.gz"));
  tree.Write("/var/log/witness.1.gz", whole.substr(0, whole.size() / 2));
  std::remove(tree.Abs("/var/log/witness.2").c_str());

  const TCollected collected = Collect(tree);
  ASSERT_GT(Count(collected, kWitness), 3u);
  const Strings& messages = collected.messages.at(kWitness);
  EXPECT_EQ(Strings(messages.begin(), messages.begin() + 2),
            (Strings{"witness two", "witness one"}));
  std::size_t incomplete = 0;
  // Newest first: the archive's last readable line comes right after the current ones.
  for (std::size_t i = 2; i < messages.size(); ++i) {
    SCOPED_TRACE(messages[i]);
    const std::string& expected = genuine[messages.size() - 1 - i];
    if (messages[i] == expected) continue;
    EXPECT_EQ(i, 2u) << "only the line at the cut may be incomplete";
    EXPECT_EQ(expected.rfind(messages[i], 0), 0u);
    ++incomplete;
  }
  EXPECT_LE(incomplete, 1u);
  EXPECT_EQ(collected.associations, collected.records);
}

// A NUL byte ends a path for the system, so a configured path holding one names no file; it
// must not stand for the file named by the bytes before it (which would list and collect the
// witness a second time under a name that holds a NUL).
TEST_F(HostileTreeTest, PathWithNulByteNamesNoFile) {
  TTempTree tree;
  WriteSyslogConf(tree, Bytes("*.* /var/log/witness\0.hidden\n"));
  WriteWitness(tree);
  const TCollected collected = Collect(tree);
  EXPECT_EQ(collected.logs, Strings{kWitness});
  EXPECT_EQ(collected.records, 2u);
}

// One line of 20 MiB (a 100 MiB line behaves alike, only slower): one record holding the
// whole message. The same bytes without a final line feed are an unfinished line: no record.
TEST_F(HostileTreeTest, SingleHugeLineIsOneRecord) {
  const std::size_t size = 20 * kMiB;
  TTempTree tree;
  WriteSyslogConf(tree, "*.* /var/log/huge\n*.* /var/log/unfinished\n");
  WriteWitness(tree);
  tree.Write("/var/log/huge", "Jan  5 10:00:00 host app: " + std::string(size, 'x') + "\n");
  tree.Write("/var/log/unfinished", std::string(size, 'y'));
  const TCollected collected = Collect(tree);
  EXPECT_EQ(collected.logs, (Strings{"/var/log/huge", "/var/log/unfinished", kWitness}));
  ASSERT_EQ(Count(collected, "/var/log/huge"), 1u);
  EXPECT_EQ(collected.messages.at("/var/log/huge")[0], std::string(size, 'x'));
  EXPECT_EQ(Count(collected, "/var/log/unfinished"), 0u);
  EXPECT_EQ(Count(collected, kWitness), 2u);
  EXPECT_EQ(collected.associations, 3u);
}

// What hvxhost wrote as MOF: the message logs' names in order and the records' messages per
// log, in commit order.
struct THostOutput {
  Strings logs;
  std::map<std::string, Strings> messages;
};

THostOutput ReadMof(const std::string& out) {
  THostOutput result;
  std::string className;
  std::string logName;
  std::string message;
  auto value = [](const std::string& line, const std::string& name, std::string* text) {
    const std::string start = "    " + name + " = \"";
    if (line.rfind(start, 0) != 0 || line.size() < start.size() + 2) return;
    *text = line.substr(start.size(), line.size() - start.size() - 2);  // without `";`
  };
  for (const std::string& line : hvxkit::SplitLines(out)) {
    if (line.rfind("instance of ", 0) == 0) {
      className = line.substr(12);
      logName.clear();
      message.clear();
    } else if (line == "};") {
      if (className == kMessageLogClass) result.logs.push_back(logName);
      if (className == kRecordClass) result.messages[logName].push_back(message);
    } else if (className == kMessageLogClass) {
      value(line, "Name", &logName);
    } else if (className == kRecordClass) {
      value(line, "LogName", &logName);
      value(line, "Message", &message);
    }
  }
  return result;
}

const char kPrlimit[] = "/usr/bin/prlimit";

// Memory that runs out while one log is read costs that log only. hvxhost runs under an
// address-space limit that holds the log's one line of 200 MiB but not the record's copy of it:
// that log is reported as unreadable, and the logs before and after it are collected in full.
TEST_F(HostileTreeTest, MemoryThatRunsOutCostsOnlyTheLogBeingRead) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow memory needs more address space than any "
                  "limit that would make this log's copy fail";
#endif
  if (access(kPrlimit, X_OK) != 0) GTEST_SKIP() << kPrlimit << " is missing (util-linux)";
  const std::size_t size = 200 * kMiB;
  TTempTree tree;
  WriteSyslogConf(tree, "*.* /var/log/early\n*.* /var/log/huge\n");
  tree.Write("/var/log/early", "Jan  5 09:00:00 host app: early\n");
  tree.Write("/var/log/huge", std::string(size, '\0') + "\n");
  WriteWitness(tree);
  const std::string limit = std::to_string(size + size / 2);
  const hvxkit::TRunResult run = hvxkit::Run(
      kPrlimit,
      {"--as=" + limit, hvxkit::HostBinary(), "--root", tree.Path(), "--log-level", "status"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("status: Could not read data from file /var/log/huge\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("unknown exception"), std::string::npos) << run.err;
  const THostOutput output = ReadMof(run.out);
  EXPECT_EQ(output.logs, (Strings{"/var/log/early", "/var/log/huge", kWitness}));
  EXPECT_EQ(output.messages, (std::map<std::string, Strings>{
                                 {"/var/log/early", {"early"}},
                                 {kWitness, {"witness two", "witness one"}},
                             }));
}

// The log is rotated again and again while hvxhost collects it: whenever the newest rotated
// file was the current one when it was read, its lines must count once. Every line the writer
// writes is unique, so no run may report a message twice; the witness beside it is collected
// in full each time. Several runs go at once, so that more of them meet a rotation between
// their two reads.
TEST_F(HostileTreeTest, LogRotatedWhileCollectedGivesNoLineTwice) {
  TTempTree tree;
  WriteSyslogConf(tree, "*.* /var/log/messages\n");
  WriteWitness(tree);
  tree.Write("/etc/logrotate.conf", "/var/log/messages {\n    rotate 1\n}\n");
  tree.Write(kDefaultLog, "");
  const std::string current = tree.Abs(kDefaultLog);
  const std::string rotated = current + ".1";

  // Each round: a fresh current file, more lines appended to it, then rotation.
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    uint64_t next = 0;
    auto lines = [&next](int count) {
      std::string text;
      for (int i = 0; i < count; ++i)
        text += "Jan  5 10:00:00 host app: fresh " + std::to_string(next++) + "\n";
      return text;
    };
    while (!stop.load()) {
      { std::ofstream(current, std::ios::binary | std::ios::trunc) << lines(4); }
      { std::ofstream(current, std::ios::binary | std::ios::app) << lines(2); }
      std::rename(current.c_str(), rotated.c_str());
    }
  });

  const int kRunners = 8;
  const int kRunsEach = 100;
  std::vector<std::vector<hvxkit::TRunResult>> results(kRunners);
  std::vector<std::thread> runners;
  runners.reserve(results.size());
  for (auto& mine : results) {
    runners.emplace_back([&tree, &mine] {
      for (int run = 0; run < kRunsEach; ++run) {
        mine.push_back(hvxkit::RunHost({"--root", tree.Path(), "--log-level", "status"},
                                       {{"HVX_EVENTLOG_MAX", "20"}}));
      }
    });
  }
  for (std::thread& runner : runners) runner.join();
  stop = true;
  writer.join();

  int failedRuns = 0;
  for (const auto& mine : results) {
    for (const hvxkit::TRunResult& result : mine) {
      const THostOutput output = ReadMof(result.out);
      const auto found = output.messages.find(kDefaultLog);
      Strings messages = found == output.messages.end() ? Strings{} : found->second;
      std::sort(messages.begin(), messages.end());
      const auto twice = std::adjacent_find(messages.begin(), messages.end());
      const bool witnessed = output.messages.count(kWitness) != 0 &&
                             output.messages.at(kWitness) == Strings{"witness two", "witness one"};
      if (result.exitCode == 0 && twice == messages.end() && witnessed) continue;
      // A few failing runs tell enough.
      if (++failedRuns > 3) continue;
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_TRUE(twice == messages.end()) << "twice: " << *twice;
      EXPECT_TRUE(witnessed) << result.out;
    }
  }
  EXPECT_EQ(failedRuns, 0);
}

// Restores the working directory on scope exit.
class TWorkingDirectory {
 public:
  explicit TWorkingDirectory(const std::string& dir) {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer)) m_old = buffer;
    if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir;
  }
  ~TWorkingDirectory() {
    if (!m_old.empty() && chdir(m_old.c_str()) != 0) ADD_FAILURE() << "cannot return";
  }

 private:
  std::string m_old;
};

// File names that a shell would take apart or run reach the decompressor as one literal
// argument each, never as an option, and nothing else runs. The decompressor records its
// arguments; the working directory is the tree, where a shell would have left its marks.
// A relative log path (syslog's "-" mark before "-rel/app") is no log, though it resolves
// against the tree both for the host's file access and, through the working directory, for
// the command: it is neither read nor handed to the command.
TEST_F(HostileTreeTest, NamesReachTheDecompressorAsOneLiteralArgument) {
  TTempTree tree;
  const Strings names = {
      "/var/log/my app",         "/var/log/a;touch pwned1", "/var/log/$(touch pwned2)",
      "/var/log/`touch pwned3`", "/var/log/-dash",          "/var/log/q'u\"ote",
  };
  const std::string relative = "-rel/app";
  std::string rules;
  for (const std::string& name : names) rules += "*.* " + name + "\n";
  rules += "*.* -" + relative + "\n";
  Strings written = names;
  written.push_back(relative);
  for (const std::string& name : written) {
    tree.Write(name, "Jan  5 10:00:00 host app: current of " + name + "\n");
    tree.Write(name + ".1.gz", "Jan  4 10:00:00 host app: rotated of " + name + "\n");
  }
  tree.Write("/etc/syslog.conf", rules);
  const std::string argvFile = tree.Abs("/argv.log");
  tree.Write("/bin/recordargs",
             "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" >> '" + argvFile + "'\nexec cat -- \"$2\"\n");
  tree.Chmod("/bin/recordargs", 0755);
  tree.Write("/etc/logrotate.conf", "compress\nuncompresscmd " + tree.Abs("/bin/recordargs") +
                                        "\n/var/log/* -rel/app {\n    rotate 1\n}\n");

  TCollected collected;
  {
    TWorkingDirectory inside(tree.Path());
    collected = Collect(tree);
  }
  EXPECT_EQ(collected.logs, names);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(collected.messages[name], (Strings{"current of " + name, "rotated of " + name}));
  }
  EXPECT_EQ(collected.messages.count(relative), 0u);
  // One run per log, each with exactly "-c" and the file's name.
  const std::string recorded = ReadFile(argvFile);
  std::vector<Strings> runs;
  std::size_t at = 0;
  auto next = [&]() {
    const std::size_t end = recorded.find('\0', at);
    std::string field = recorded.substr(at, end - at);
    at = end == std::string::npos ? recorded.size() : end + 1;
    return field;
  };
  while (at < recorded.size()) {
    const int count = std::atoi(next().c_str());
    Strings arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(next());
    runs.push_back(arguments);
  }
  ASSERT_EQ(runs.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_EQ(runs[i].size(), 2u);
    EXPECT_EQ(runs[i][0], "-c");
    EXPECT_EQ(runs[i][1], tree.Abs(names[i] + ".1.gz"));
  }
  for (const char* mark : {"/pwned1", "/pwned2", "/pwned3", "/var/log/pwned1"})
    EXPECT_NE(access(tree.Abs(mark).c_str(), F_OK), 0) << mark;
}

}  // namespace
