// The hostile-input catalogue, the host's part: rotated files, rotation directories and
// decompressors that lead where the host must not follow (pseudo file systems, links of
// another user) or that would not end (sparse giants, endless or lingering decompressors,
// archives that expand a thousandfold). Each case runs hvxhost with the real plug-in over a
// tree; hvxhost must end, write the cause at Warning, and still collect the witness log in
// full.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hostkit.h"
#include "suitehelpers.h"

namespace {

using hvxkit::TTempTree;
using Strings = std::vector<std::string>;

const char kWitness[] = "/var/log/witness";
const char kWitnessText[] =
    "Jan  5 10:00:00 host app: witness one\n"
    "Jan  5 10:00:01 host app: witness two\n";
const char kRotatedOne[] = "Jan  4 10:00:00 host app: rotated one\n";
const char kRotatedTwo[] = "Jan  3 10:00:00 host app: rotated two\n";
const char kReadLimit[] = "1048576";
const uid_t kOtherUser = 65534;

// The witness, its syslog rule and two plain rotated files kept by its rotation block, which
// `directives` extends.
void WriteWitness(const TTempTree& tree, const std::string& directives = "",
                  const std::string& rules = "") {
  tree.Write("/etc/syslog.conf", rules + "*.*    /var/log/witness\n");
  tree.Write(kWitness, kWitnessText);
  tree.Write("/etc/logrotate.conf", "/var/log/witness {\n    rotate 2\n" + directives + "}\n");
  tree.Write("/var/log/witness.1", kRotatedOne);
  tree.Write("/var/log/witness.2", kRotatedTwo);
}

// The witness with a compressed newest rotated file, read through `command`.
void WriteCompressedWitness(const TTempTree& tree, const std::string& command) {
  WriteWitness(tree,
               "    compress\n" + (command.empty() ? "" : "    uncompresscmd " + command + "\n"));
  std::remove(tree.Abs("/var/log/witness.1").c_str());
}

// A decompressor of the tree's own that runs `script` (its file is "$2"). Commands are looked
// up outside the root, so the configuration names it by its real path.
std::string WriteDecompressor(const TTempTree& tree, const std::string& script) {
  tree.Write("/bin/hostile-gz", "#!/bin/sh\n" + script + "\n");
  tree.Chmod("/bin/hostile-gz", 0755);
  return tree.Abs("/bin/hostile-gz");
}

void LinkAsOtherUser(const TTempTree& tree, const std::string& target, const std::string& name) {
  tree.Symlink(target, name);
  if (lchown(tree.Abs(name).c_str(), kOtherUser, kOtherUser) != 0)
    ADD_FAILURE() << "cannot give " << name << " to uid " << kOtherUser;
}

struct THostCase {
  std::string name;
  std::function<void(const TTempTree&)> build;
  Strings options;            // hvxhost options beyond --root and --format
  Strings witness;            // the witness's record messages, newest first
  std::string warning;        // the start of a host Warning on standard error ("": none asked)
  bool mountsProc = false;    // needs a proc file system mounted at the tree's /proc
  bool needsRoot = false;     // changes a link's owner
  Strings logs = {kWitness};  // the message logs, in order
};

const Strings kAll = {"witness two", "witness one", "rotated one", "rotated two"};
const Strings kWithoutNewestRotated = {"witness two", "witness one", "rotated two"};

std::vector<THostCase> Catalogue() {
  std::vector<THostCase> cases;
  const std::string pseudo = ": it lies on proc, a pseudo file system, which holds no files";
  cases.push_back({"RotatedFileIsALinkToAProcFile",
                   [](const TTempTree& t) {
                     WriteWitness(t);
                     std::remove(t.Abs("/var/log/witness.1").c_str());
                     t.Symlink("/proc/self/environ", "/var/log/witness.1");
                   },
                   {},
                   kWithoutNewestRotated,
                   "ignoring /var/log/witness.1" + pseudo,
                   true});
  // No rotated name is an entry of /proc/self: nothing there to refuse, nothing read.
  cases.push_back({"OlddirIsProcSelf",
                   [](const TTempTree& t) { WriteWitness(t, "    olddir /proc/self\n"); },
                   {},
                   {"witness two", "witness one"},
                   "",
                   true});
  // The dated names are looked for in a listing of the directory, which is refused.
  cases.push_back(
      {"DatedOlddirIsProcSelf",
       [](const TTempTree& t) { WriteWitness(t, "    olddir /proc/self\n    dateext\n"); },
       {},
       {"witness two", "witness one"},
       "ignoring /proc/self/" + pseudo,
       true});
  const std::string distrusted =
      " is owned by uid 65534 and its target by uid 0; a link is followed only when owned by "
      "root or by its target's owner";
  cases.push_back({"RotatedFileIsALinkOfAnotherUserToARootOnlyFile",
                   [](const TTempTree& t) {
                     WriteWitness(t, "", "*.*    /var/log/stolen\n");
                     t.Write("/etc/secret", "Jan  4 10:00:00 host app: secret\n");
                     t.Chmod("/etc/secret", 0600);
                     std::remove(t.Abs("/var/log/witness.1").c_str());
                     LinkAsOtherUser(t, "/etc/secret", "/var/log/witness.1");
                     LinkAsOtherUser(t, "../../etc/secret", "/var/log/stolen");
                   },
                   {},
                   kWithoutNewestRotated,
                   "ignoring /var/log/witness.1: the symbolic link /var/log/witness.1" + distrusted,
                   false,
                   true});
  cases.push_back({"RotatedFileIsSparseBeyondTheReadLimit",
                   [](const TTempTree& t) {
                     WriteWitness(t);
                     if (truncate(t.Abs("/var/log/witness.1").c_str(), off_t{50} << 30) != 0)
                       ADD_FAILURE() << "cannot make the sparse file";
                   },
                   {"--read-limit", kReadLimit},
                   kWithoutNewestRotated,
                   "cannot read /var/log/witness.1: its 53687091200 bytes pass the read limit of "
                   "1048576 bytes"});
  cases.push_back({"ArchiveExpandsAThousandfold",
                   [](const TTempTree& t) {
                     WriteCompressedWitness(t, "");
                     t.WriteGzip("/var/log/witness.1.gz",
                                 kRotatedOne + std::string(std::size_t{64} << 20, '\0'));
                   },
                   {"--read-limit", kReadLimit},
                   kWithoutNewestRotated,
                   "cannot read the output of gunzip: it passed the read limit of 1048576 bytes"});
  cases.push_back({"DecompressorWritesWithoutEnd",
                   [](const TTempTree& t) {
                     WriteCompressedWitness(
                         t, WriteDecompressor(t, "exec yes 'Jan  4 10:00:00 host app: again'"));
                     t.Write("/var/log/witness.1.gz", kRotatedOne);
                   },
                   {"--read-limit", kReadLimit},
                   kWithoutNewestRotated,
                   "cannot read the output of "});
  // What the decompressor wrote before it exited is its output; the child it left behind is
  // killed with its process group.
  cases.push_back({"DecompressorLeavesAChildHoldingItsOutput",
                   [](const TTempTree& t) {
                     WriteCompressedWitness(
                         t, WriteDecompressor(t, "(sleep 100 &)\nexec cat -- \"$2\""));
                     t.Write("/var/log/witness.1.gz", kRotatedOne);
                   },
                   {},
                   kAll,
                   "the output of "});
  cases.push_back({"DecompressorNeverEnds",
                   [](const TTempTree& t) {
                     WriteCompressedWitness(t, WriteDecompressor(t, "exec sleep 100"));
                     t.Write("/var/log/witness.1.gz", kRotatedOne);
                   },
                   {"--spawn-timeout", "1"},
                   kWithoutNewestRotated,
                   "cannot run "});
  return cases;
}

// Whether this process may mount a proc file system in a mount namespace of its own; asked
// once.
bool CanMountProc() {
  static const bool can = [] {
    TTempTree probe;
    probe.MakeDir("proc");
    const hvxkit::TRunResult run = hvxkit::Run(
        "unshare",
        {"--mount", "--propagation", "private", "sh", "-c",
         "mount -t proc proc \"$1/proc\" && test -e \"$1/proc/self/environ\"", "sh", probe.Path()});
    return run.exitCode == 0;
  }();
  return can;
}

struct TOutcome {
  hvxkit::TRunResult run;
  Strings logs;
  Strings witness;
};

// hvxhost over the tree, JSON Lines out, the default record cap; with `mountsProc` inside a
// mount namespace of its own in which the tree's /proc is a proc file system.
TOutcome RunHost(const TTempTree& tree, const THostCase& c) {
  Strings arguments = {"--root", tree.Path(), "--format", "json"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const std::map<std::string, std::string> environment = {{"HVX_EVENTLOG_MAX", ""}};
  TOutcome outcome;
  if (c.mountsProc) {
    tree.MakeDir("proc");
    Strings wrapped = {"--mount",
                       "--propagation",
                       "private",
                       "sh",
                       "-c",
                       "mount -t proc proc \"$1/proc\" || exit 97; shift; exec \"$@\"",
                       "sh",
                       tree.Path(),
                       hvxkit::HostBinary()};
    wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
    outcome.run = hvxkit::Run("unshare", wrapped, environment);
  } else {
    outcome.run = hvxkit::RunHost(arguments, environment);
  }
  std::istringstream lines(outcome.run.out);
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (object.is_discarded()) {
      ADD_FAILURE() << "not JSON: " << line;
      continue;
    }
    const std::string cls = object.value("class", "");
    const nlohmann::json& properties = object["properties"];
    if (cls == hvxkit::kMessageLogClass) outcome.logs.push_back(properties.value("Name", ""));
    if (cls == hvxkit::kRecordClass && properties.value("LogName", "") == kWitness)
      outcome.witness.push_back(properties.value("Message", ""));
  }
  return outcome;
}

void PrintTo(const THostCase& c, std::ostream* out) { *out << c.name; }

class HostileHostTest : public ::testing::TestWithParam<THostCase> {
 protected:
  // A hang must fail the case, not stall the suite; far above any sound run.
  void SetUp() override { alarm(120); }
  void TearDown() override { alarm(0); }
};

TEST_P(HostileHostTest, CollectsTheWitnessInFull) {
  const THostCase& c = GetParam();
  if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "changing a link's owner takes root";
  if (c.mountsProc && !CanMountProc()) GTEST_SKIP() << "cannot mount proc inside the tree";
  TTempTree tree;
  c.build(tree);
  const TOutcome outcome = RunHost(tree, c);
  ASSERT_NE(outcome.run.exitCode, 97) << "mounting proc failed: " << outcome.run.err;
  EXPECT_EQ(outcome.run.exitCode, 0) << outcome.run.err;
  EXPECT_EQ(outcome.logs, c.logs);
  EXPECT_EQ(outcome.witness, c.witness) << outcome.run.err;
  bool warned = c.warning.empty();
  for (const std::string& line : hvxkit::SplitLines(outcome.run.err))
    warned = warned || line.rfind("warning: " + c.warning, 0) == 0;
  EXPECT_TRUE(warned) << "no warning starting \"" << c.warning << "\" in:\n" << outcome.run.err;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, HostileHostTest, ::testing::ValuesIn(Catalogue()),
                         hvxkit::CaseName<THostCase>);

// A log appended at full speed while the request runs: the request ends, each record is a whole
// line that the writer wrote, and the witness is collected in full.
TEST(HostileRequestTest, ALogAppendedDuringTheRequestGivesWholeLines) {
  const long kBusyLogBytes = 64L << 20;
  TTempTree tree;
  WriteWitness(tree, "", "*.*    /var/log/busy\n");
  tree.Write("/var/log/busy", "");
  std::atomic<bool> stop{false};
  std::thread writer([&tree, &stop] {
    std::FILE* busy = std::fopen(tree.Abs("/var/log/busy").c_str(), "a");
    ASSERT_NE(busy, nullptr);
    // At full speed, but not past a size that keeps the test's disk use small.
    for (unsigned long n = 0; !stop && std::ftell(busy) < kBusyLogBytes; ++n) {
      std::fprintf(busy, "Jan  5 11:00:00 host busy: line %lu of the busy log\n", n);
      if (n % 64 == 0) std::fflush(busy);
    }
    std::fclose(busy);
  });
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const THostCase c{};
    const TOutcome outcome = RunHost(tree, c);
    EXPECT_EQ(outcome.run.exitCode, 0) << outcome.run.err;
    EXPECT_EQ(outcome.witness, kAll);
    for (const std::string& line : hvxkit::SplitLines(outcome.run.out)) {
      const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
      const nlohmann::json& properties = object["properties"];
      if (properties.value("LogName", "") != "/var/log/busy") continue;
      const std::string message = properties.value("Message", "");
      EXPECT_EQ(message.rfind("line ", 0), 0u) << message;
      EXPECT_NE(message.find(" of the busy log"), std::string::npos) << message;
    }
  }
  stop = true;
  writer.join();
}

// Zones whose offsets lie at and beyond the range that the host's date-time holds: at it the
// records keep their offset; beyond it they are given in UTC. Every record is collected.
TEST(HostileRequestTest, ZonesBeyondTheDateTimeRangeLoseNoRecord) {
  TTempTree tree;
  WriteWitness(tree);
  const struct {
    const char* zone;
    const char* suffix;
  } cases[] = {{"XXX-14", "+840"}, {"XXX+12", "-720"}, {"XXX-15", "+000"}, {"XXX+24", "+000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    const hvxkit::TRunResult run =
        hvxkit::RunHost({"--root", tree.Path(), "--format", "json", "QORXA_LinuxEventLogRecord"},
                        {{"TZ", c.zone}, {"HVX_EVENTLOG_MAX", ""}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Strings messages;
    for (const std::string& line : hvxkit::SplitLines(run.out)) {
      const nlohmann::json properties = nlohmann::json::parse(line)["properties"];
      messages.push_back(properties.value("Message", ""));
      const std::string stamp = properties.value("MessageTimestamp", "");
      EXPECT_EQ(stamp.substr(stamp.size() - 4), c.suffix) << stamp;
    }
    EXPECT_EQ(messages, kAll);
  }
}

}  // namespace
