// What the tests against real syslog daemons share: the daemon fetched from Debian's archive
// (fetch-daemon), run in the foreground in a temporary tree, and the texts it writes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostkit.h"

namespace daemonkit {

// fetch-daemon's exit status when the packages cannot be had on this machine.
constexpr int kUnavailable = 3;

// The zone the daemons (and the loggers that stamp their messages) run under: half an hour off
// any whole-hour zone and without summer time, so that every stamp carries +05:30 and a
// reader that falls back on UTC or on whole hours shows at once.
inline constexpr char kDaemonZone[] = "<+0530>-5:30";
constexpr int kDaemonOffsetMinutes = 330;

// The unpacked daemon: the program, its module directory, the library directories it needs
// and the directory that holds the unpacked packages.
struct TDaemonFiles {
  std::string daemon;
  std::string modules;
  std::string libraries;
  std::string root;
};

// Fetches the daemon of `package` (see fetch-daemon for the other arguments) into a cache of
// its own below the build tree, on first use. Sets `skipReason` (and returns nothing) when
// the packages cannot be fetched here; adds a test failure on every other fault.
std::optional<TDaemonFiles> FetchDaemon(const std::string& package, const std::string& daemon,
                                        const std::string& module, const std::string& versionOption,
                                        std::string* skipReason);

// A daemon in the foreground under the time zone `zone`, its standard output and error in
// `outputFile`. The destructor stops it and reaps it, also when the test fails early; a test
// process that is killed sends it SIGTERM as it ends (a parent-death signal).
class TDaemon {
 public:
  TDaemon(const TDaemonFiles& files, std::vector<std::string> arguments, const std::string& zone,
          const std::string& outputFile);
  ~TDaemon();
  TDaemon(const TDaemon&) = delete;
  TDaemon& operator=(const TDaemon&) = delete;

  const std::string& SpawnError() const { return m_spawnError; }
  bool Running();
  // SIGTERM, then the exit status, waited for at most ten seconds; a daemon that does not
  // stop by then is killed. Returns the wait status (or that of an earlier exit).
  std::optional<int> Stop();
  bool Killed() const { return m_killed; }
  // Stop, and "" when the daemon stopped of itself with status 0, else what it did instead.
  std::string StopCleanly();
  std::string Output() const;
  // Waits up to ten seconds for the daemon to make the socket `path`; "" once it has, else
  // why not.
  std::string WaitForSocket(const std::string& path);
  // Waits up to ten seconds, while the daemon runs, for `done()`; "" once it holds, else why
  // not: `what` (what was waited for) and the daemon's output.
  std::string WaitUntil(const std::function<bool()>& done, const std::string& what);

 private:
  std::string m_outputFile;
  std::string m_spawnError;
  pid_t m_pid = -1;
  std::optional<int> m_status;
  bool m_killed = false;
};

bool AllDigits(const std::string& text);

// The machine's host name as the daemons write it: without its domain.
std::string ShortHostName();

// A traditional stamp ("Dec  5 14:22:53") written under a zone of `offsetMinutes` east of UTC,
// in the DMTF date-time text: the year is this year in that zone unless the month and day lie
// after today there, the offset is the zone's, the microseconds are zero. "" for any other
// text.
std::string DmtfOfTraditional(const std::string& stamp, int offsetMinutes);

// `text` with each pair's first text replaced by its second wherever it stands; "" (and a
// test failure) when one of the first texts does not stand in it at all, so that a daemon's
// configuration whose paths must all be moved into a tree is never used half moved.
std::string ReplaceEach(std::string text,
                        const std::vector<std::pair<std::string, std::string>>& replacements);

// True when every path below the system's own directories (/var, /run, /dev, /etc, /usr and
// the like) that a line of `text` other than a comment line names lies below `tree`;
// otherwise adds a failure. A daemon's configuration is checked with it before the daemon
// may read it.
bool PathsOnlyBelow(const std::string& text, const std::string& tree);

// Sends the daemon, through logger on its socket under kDaemonZone, one message of each
// facility but the kernel's (which logger cannot send) at each level from debug to crit,
// tagged "t-FACILITY", and then a last one at user.info tagged "last", and waits up to ten
// seconds for that one to reach `lastLog`: the daemon reads its socket in order, so every
// earlier message has reached it then. "" once it has, else what went wrong.
std::string SendEveryPriority(TDaemon& daemon, const std::string& socket,
                              const std::string& lastLog);

// An RFC 3339 stamp as rsyslogd writes it ("2026-12-25T14:22:53.946136+05:30") in the DMTF
// date-time text, with the stamp's own microseconds and offset ("20261225142253.946136+330");
// "" for any other text.
std::string DmtfOfRfc3339(const std::string& stamp);

// How a daemon's log lines begin.
enum class EStampShape {
  eRfc3339,      // "2026-12-25T14:22:53.946136+05:30 host ...", in the stamp's own offset
  eTraditional,  // "Dec 25 14:22:53 host ...", in the zone of kDaemonZone
};

// The regular files below the tree's var/log, as the collector names them ("/var/log/...").
std::set<std::string> WrittenLogs(const hvxkit::TTempTree& tree);

// Checks the records of one log (as hvxhost's JSON output gives their properties, in its
// order) against the log's text: one record per line, newest first, each with the line's own
// stamp, host name, source and message.
void ExpectRecordsOfLines(const std::vector<nlohmann::json>& records, const std::string& text,
                          EStampShape shape);

// Runs hvxhost on the tree (all classes, under kDaemonZone, a cap above any log's lines) and
// checks what the collector read against what the daemon wrote: the logs that it names are
// exactly `written`, and every line of each comes back as one record of that log, newest
// first, with the line's own stamp, host name, source and message.
void ExpectLogsReadBack(const hvxkit::TTempTree& tree, const std::set<std::string>& written,
                        EStampShape shape);

// The whole check of a daemon under a distribution's configuration: starts the daemon with
// `arguments` (its socket the tree's dev/log, its output in daemon/output), sends it every
// priority (SendEveryPriority, the last message to var/log/user.log), stops it, and checks
// the files it wrote below var/log, at least `fewestLogs` of them, with ExpectLogsReadBack.
void ExpectEveryPriorityReadBack(const TDaemonFiles& files,
                                 const std::vector<std::string>& arguments,
                                 const hvxkit::TTempTree& tree, std::size_t fewestLogs,
                                 EStampShape shape);

}  // namespace daemonkit
