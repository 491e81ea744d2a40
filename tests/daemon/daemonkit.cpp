/*
 * Runs a real syslog daemon inside a temporary tree and compares the log files it writes with the
 * records hvxhost reads from them. A TDaemon starts the process, and its waiting and stopping
 * methods learn through Running whether it still lives. ExpectEveryPriorityReadBack ties the parts
 * together: start, wait for the socket, send messages, stop, list the logs, compare. The daemon
 * must have stopped before the logs are listed, so that the files no longer change. The waiting
 * helpers report failure as a text that is empty on success, while the Expect functions add test
 * failures themselves.
 */
#include "daemonkit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "suitehelpers.h"

// POSIX leaves it to the program to declare this; the TDaemon constructor copies the test's
// environment from it.
extern char** environ;

namespace daemonkit {

using hvxkit::ReadFile;

namespace {

using namespace std::chrono_literals;

// The longest wait for a stop, a socket or a condition. The messages below spell it out as "10 s",
// so change them together.
constexpr auto kPatience = 10s;

}  // namespace

// An empty text is refused too, so a text that passes holds at least one digit and no sign or
// blank; the stamp functions check with it before they call std::stoi.
bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::optional<TDaemonFiles> FetchDaemon(const std::string& package, const std::string& daemon,
                                        const std::string& module, const std::string& versionOption,
                                        std::string* skipReason) {
  const hvxkit::TRunResult fetched = hvxkit::Run(
      HVX_FETCH_DAEMON,
      {std::string(HVX_DAEMON_CACHE) + "/" + package, package, daemon, module, versionOption});
  if (fetched.exitCode == kUnavailable) {
    *skipReason = package + " is unavailable: " + fetched.err;
    return std::nullopt;
  }
  if (fetched.exitCode != 0) {
    ADD_FAILURE() << "fetch-daemon " << package << " failed with status " << fetched.exitCode
                  << ":\n"
                  << fetched.err;
    return std::nullopt;
  }
  // The script prints KEY=VALUE lines. The split is at the first '=', so a value may hold further
  // ones; lines without any are passed over, and the last of two equal keys wins.
  std::map<std::string, std::string> values;
  for (const std::string& line : hvxkit::SplitLines(fetched.out)) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  // Indexing the map turns a missing key into an empty value, so both cases fail here. An empty
  // "libraries" is allowed: the daemon then gets no LD_LIBRARY_PATH.
  if (values["daemon"].empty() || values["modules"].empty() || values["root"].empty()) {
    ADD_FAILURE() << "fetch-daemon " << package << " printed no daemon:\n" << fetched.out;
    return std::nullopt;
  }
  return TDaemonFiles{values["daemon"], values["modules"], values["libraries"], values["root"]};
}

// Returns once the child has either become the daemon or reported why it could not. A failed start
// does not throw: it leaves m_spawnError set and m_pid at -1, so Running is false and Stop has
// nothing to signal.
TDaemon::TDaemon(const TDaemonFiles& files, std::vector<std::string> arguments,
                 const std::string& zone, const std::string& outputFile)
    : m_outputFile(outputFile) {
  arguments.insert(arguments.begin(), files.daemon);
  std::vector<std::string> environment;
  // Inherited TZ and LD_LIBRARY_PATH entries are left out, because they would stand before the
  // ones added below and a lookup commonly takes the first match.
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text = *entry;
    if (text.rfind("TZ=", 0) != 0 && text.rfind("LD_LIBRARY_PATH=", 0) != 0)
      environment.push_back(text);
  }
  environment.push_back("TZ=" + zone);
  if (!files.libraries.empty()) environment.push_back("LD_LIBRARY_PATH=" + files.libraries);

  // These arrays point into the strings of arguments and environment, which must not change from
  // here on. They are built before the fork because allocating memory in the child is not safe if
  // another thread held the allocator's lock.
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // fork and exec rather than posix_spawn, for the parent-death signal: a test run that is
  // killed (a time-out, an interrupt) takes its daemon with it. The child does only what is
  // safe between fork and exec; an exec that fails sends its errno through the pipe.
  int report[2];
  // Close-on-exec is what signals success: a working execve closes the child's write end, and the
  // parent reads end of file instead of an errno.
  if (pipe2(report, O_CLOEXEC) != 0) {
    m_spawnError = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
    return;
  }
  const pid_t parent = getpid();
  const char* const output = outputFile.c_str();
  m_pid = fork();
  if (m_pid == 0) {
    // ESRCH: the parent ended before the signal was set, and would not send it.
    int error = ESRCH;
    // Linux ties this signal to the thread that forked, not to the whole process, so the thread
    // that makes a TDaemon must outlive it.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
      error = errno;
    } else if (getppid() == parent) {
      const int input = open("/dev/null", O_RDONLY);
      const int log = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (input < 0 || log < 0 || dup2(input, 0) < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0) {
        error = errno;
      } else {
        // open returns 0, 1 or 2 when the test process runs with that descriptor closed; closing
        // it here would then take away one of the daemon's standard streams.
        if (input > 2) close(input);
        if (log > 2) close(log);
        execve(argv[0], argv.data(), envp.data());
        error = errno;
      }
    }
    // Nothing is left to do if even this fails: the parent then sees the pipe close.
    if (write(report[1], &error, sizeof error) < 0) _exit(127);
    // _exit rather than exit, so that the child neither runs the test program's exit handlers nor
    // flushes its copy of the stdio buffers.
    _exit(127);
  }
  // Saved at once, since the close below may overwrite errno.
  const int forkError = errno;
  // The parent's own write end has to go before the read; while it is open, the read would never
  // see end of file.
  close(report[1]);
  if (m_pid < 0) {
    close(report[0]);
    m_spawnError = std::string("cannot start ") + argv[0] + ": " + std::strerror(forkError);
    return;
  }
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // An errno arrived, so no daemon runs. The child is reaped and m_pid cleared, so that nothing
  // later signals a process id that the system may have given to another process.
  if (got > 0) {
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    m_spawnError = std::string("cannot start ") + argv[0] + ": " + std::strerror(error);
  }
}

TDaemon::~TDaemon() { Stop(); }

// More than a query: the call that finds the process ended also reaps it, keeps its wait status
// for Stop and clears m_pid. Later calls then return false without touching the old process id.
bool TDaemon::Running() {
  if (m_pid <= 0) return false;
  int status = 0;
  if (waitpid(m_pid, &status, WNOHANG) != m_pid) return true;
  m_pid = -1;
  m_status = status;
  return false;
}

// May be called again, as the destructor does after StopCleanly: a daemon that has ended only
// yields its stored status. The result is empty when none was ever started.
std::optional<int> TDaemon::Stop() {
  if (!Running()) return m_status;
  kill(m_pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (Running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  // Asked once more because the daemon may have ended just as the time ran out; only one that
  // still runs is killed, and the wait after SIGKILL may then block.
  if (Running()) {
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    m_killed = true;
    m_status = status;
  }
  return m_status;
}

// A daemon that dies of SIGTERM instead of handling it counts as a failure. The number in the
// message is the raw wait status: on Linux an exit with status 1 shows as 256, a death by SIGTERM
// as 15, and -1 means that there was no status.
std::string TDaemon::StopCleanly() {
  const std::optional<int> status = Stop();
  if (m_killed) return "the daemon ignored SIGTERM for 10 s";
  if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return "";
  return "the daemon ended with wait status " + std::to_string(status.value_or(-1)) + ":\n" +
         Output();
}

std::string TDaemon::Output() const { return ReadFile(m_outputFile); }

std::string TDaemon::WaitUntil(const std::function<bool()>& done, const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // The condition is tested before the daemon's state and the clock, so one that already holds
  // succeeds even if the daemon has ended. It is called again about every 20 ms and so must bear
  // repetition.
  while (!done()) {
    if (!Running()) return "the daemon ended before " + what + ":\n" + Output();
    if (std::chrono::steady_clock::now() >= deadline)
      return "no " + what + " within 10 s; the daemon said:\n" + Output();
    std::this_thread::sleep_for(20ms);
  }
  return "";
}

std::string TDaemon::WaitForSocket(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  struct stat status {};
  // A plain file at this path does not count; the wait goes on until a socket stands there.
  while (!(stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode))) {
    if (!Running()) return "the daemon ended before it made " + path + ":\n" + Output();
    if (std::chrono::steady_clock::now() >= deadline)
      return "the daemon made no socket " + path + " within 10 s:\n" + Output();
    std::this_thread::sleep_for(10ms);
  }
  return "";
}

std::string ShortHostName() {
  // Zeroed and one byte longer than the length passed on, so the name ends in a null byte even if
  // it was cut.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  const std::string full = name;
  // Without a dot, find returns npos and the whole name is kept; "host7.lan" gives "host7".
  return full.substr(0, full.find('.'));
}

// For example, "Dec  5 14:22:53" with an offset of 330, converted on 3 January 2027, gives
// "20261205142253.000000+330".
std::string DmtfOfTraditional(const std::string& stamp, int offsetMinutes) {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // The place in the row of names gives the month: "Mar" is found at 6, and 6 / 3 + 1 is 3. A
  // place that is no multiple of 3 straddles two names, as "anF" does at 1, and is refused.
  const std::size_t monthAt = std::string(kMonths).find(stamp.substr(0, 3));
  if (stamp.size() != 15 || monthAt == std::string::npos || monthAt % 3 != 0 || stamp[3] != ' ' ||
      stamp[6] != ' ' || stamp[9] != ':' || stamp[12] != ':')
    return "";
  const int month = static_cast<int>(monthAt / 3) + 1;
  const std::string dayText = stamp.substr(4, 2);
  // A day below 10 is padded with a blank, which must go before the digit check: " 5" becomes "5".
  const std::string day = dayText[0] == ' ' ? dayText.substr(1) : dayText;
  const std::string time = stamp.substr(7, 2) + stamp.substr(10, 2) + stamp.substr(13, 2);
  if (!AllDigits(day) || !AllDigits(time)) return "";

  // Shifting the clock and reading it as UTC gives the zone's calendar day without changing TZ:
  // 20:00 UTC on 31 December with 330 minutes is 01:30 on 1 January, already in the new year.
  const std::time_t zoneNow = std::time(nullptr) + std::time_t{offsetMinutes} * 60;
  std::tm today{};
  gmtime_r(&zoneNow, &today);
  int year = today.tm_year + 1900;
  // tm_mon counts from 0, hence the + 1. Only the date is compared, so a stamp of today stays in
  // this year whatever its time.
  if (month > today.tm_mon + 1 || (month == today.tm_mon + 1 && std::stoi(day) > today.tm_mday))
    --year;
  char date[40];
  std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, std::stoi(day));
  char offset[16];
  // The sign is written apart from the number so that three digits always follow it: -60 gives
  // "-060" and 0 gives "+000".
  std::snprintf(offset, sizeof offset, "%c%03d", offsetMinutes < 0 ? '-' : '+',
                offsetMinutes < 0 ? -offsetMinutes : offsetMinutes);
  return date + time + ".000000" + offset;
}

// The pairs are applied in order, each to the text the earlier ones left, so a later pair also
// changes what an earlier one put in: with a to b and then b to c, "ab" ends as "cc".
std::string ReplaceEach(std::string text,
                        const std::vector<std::pair<std::string, std::string>>& replacements) {
  for (const auto& [from, to] : replacements) {
    bool found = false;
    // The search goes on behind the inserted text. A replacement that contains the text it
    // replaces, such as "/var/log/" moved to "/tmp/t/var/log/", is therefore not replaced again
    // without end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
      found = true;
    }
    if (!found) {
      ADD_FAILURE() << "the configuration holds no " << from << ":\n" << text;
      return "";
    }
  }
  return text;
}

bool PathsOnlyBelow(const std::string& text, const std::string& tree) {
  // The closing slash keeps a longer name such as "/variable" from being taken for "/var/".
  static const char* const kSystemDirectories[] = {"/var/", "/run/",  "/dev/",  "/etc/",
                                                   "/usr/", "/home/", "/root/", "/srv/",
                                                   "/opt/", "/proc/", "/sys/",  "/boot/"};
  for (const std::string& line : hvxkit::SplitLines(text)) {
    const std::size_t first = line.find_first_not_of(" \t");
    // Only a line that begins with '#' is passed over; a comment behind other text is checked like
    // the rest of its line.
    if (first == std::string::npos || line[first] == '#') continue;
    for (const char* directory : kSystemDirectories) {
      for (std::size_t at = line.find(directory); at != std::string::npos;
           at = line.find(directory, at + 1)) {
        // The tree must stand directly before the directory: with the tree "/tmp/t", "/var/" in
        // "/tmp/t/var/log/x" is at 6 and the six characters before it are the tree. The first test
        // keeps the subtraction from wrapping below zero.
        if (at < tree.size() || line.compare(at - tree.size(), tree.size(), tree) != 0) {
          ADD_FAILURE() << "a path outside " << tree << " in the line: " << line;
          return false;
        }
      }
    }
  }
  return true;
}

// Sends 18 facilities at 6 levels, 108 messages, and then the last one, and stops at the first
// that logger fails to send. The daemon's rules must route user.info to lastLog, or the wait at
// the end runs out.
std::string SendEveryPriority(TDaemon& daemon, const std::string& socket,
                              const std::string& lastLog) {
  static const char* const kFacilities[] = {
      "auth",   "authpriv", "cron",   "daemon", "lpr",    "mail",   "news",   "user",   "uucp",
      "syslog", "local0",   "local1", "local2", "local3", "local4", "local5", "local6", "local7"};
  static const char* const kLevels[] = {"debug", "info", "notice", "warning", "err", "crit"};
  // logger stamps each message in its own zone, and the daemons keep that stamp.
  const auto send = [&](const std::string& priority, const std::string& tag,
                        const std::string& text) {
    const hvxkit::TRunResult logged = hvxkit::Run(
        "logger", {"-u", socket, "-p", priority, "-t", tag, "--", text}, {{"TZ", kDaemonZone}});
    if (logged.exitCode == 0) return std::string();
    return "logger -p " + priority + ": " + logged.err;
  };
  for (const char* facility : kFacilities) {
    for (const char* level : kLevels) {
      std::string priority = facility;
      priority.append(".").append(level);
      std::string text = level;
      text.append(" from ").append(facility).append(": a/b c");
      std::string failure = send(priority, std::string("t-") + facility, text);
      if (!failure.empty()) return failure;
    }
  }
  std::string failure = send("user.info", "last", "the last message");
  if (!failure.empty()) return failure;
  // The blank before the tag and the line end after the text make sure that the whole line has
  // been written, not just part of it.
  return daemon.WaitUntil(
      [&] { return ReadFile(lastLog).find(" last: the last message\n") != std::string::npos; },
      "the last message in " + lastLog);
}

std::string DmtfOfRfc3339(const std::string& stamp) {
  // The length is tested first, so the indexing below it stays in range. It also fixes the form:
  // six fraction digits and a numeric offset, so a stamp ending in "Z" gives "".
  if (stamp.size() != 32 || stamp[4] != '-' || stamp[7] != '-' || stamp[10] != 'T' ||
      stamp[13] != ':' || stamp[16] != ':' || stamp[19] != '.' ||
      (stamp[26] != '+' && stamp[26] != '-') || stamp[29] != ':')
    return "";
  const std::string digits = stamp.substr(0, 4) + stamp.substr(5, 2) + stamp.substr(8, 2) +
                             stamp.substr(11, 2) + stamp.substr(14, 2) + stamp.substr(17, 2);
  const std::string fraction = stamp.substr(20, 6);
  const std::string hours = stamp.substr(27, 2);
  const std::string minutes = stamp.substr(30, 2);
  if (!AllDigits(digits) || !AllDigits(fraction) || !AllDigits(hours) || !AllDigits(minutes))
    return "";
  // DMTF counts the offset in minutes: "+05:30" gives 5 * 60 + 30, written "+330", and "-03:30"
  // gives "-210".
  char offset[16];
  std::snprintf(offset, sizeof offset, "%c%03d", stamp[26],
                std::stoi(hours) * 60 + std::stoi(minutes));
  return digits + "." + fraction + offset;
}

// The tree's var/log must exist, since the directory iterator throws otherwise. Subdirectories are
// searched too: var/log/app/x in the tree becomes "/var/log/app/x".
std::set<std::string> WrittenLogs(const hvxkit::TTempTree& tree) {
  std::set<std::string> logs;
  const std::filesystem::path root = tree.Abs("var/log");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      logs.insert("/var/log/" + entry.path().lexically_relative(root).string());
  }
  return logs;
}

void ExpectLogsReadBack(const hvxkit::TTempTree& tree, const std::set<std::string>& written,
                        EStampShape shape) {
  const hvxkit::TRunResult run =
      hvxkit::RunHost({"--root", tree.Path(), "--format", "json"},
                      {{"HVX_EVENTLOG_MAX", "100000"}, {"TZ", kDaemonZone}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::set<std::string> named;
  // Records are grouped by log in the order of the output, which ExpectRecordsOfLines relies on to
  // pair them with lines.
  std::map<std::string, std::vector<nlohmann::json>> recordsOf;
  for (const std::string& line : hvxkit::SplitLines(run.out)) {
    const nlohmann::json object = nlohmann::json::parse(line);
    const nlohmann::json& properties = object.at("properties");
    if (object.at("class") == hvxkit::kMessageLogClass) named.insert(properties.at("Name"));
    if (object.at("class") == hvxkit::kRecordClass)
      recordsOf[properties.at("LogName")].push_back(properties);
  }
  EXPECT_EQ(named, written) << "the logs that the collector names and those the daemon wrote";

  for (const std::string& log : written) {
    SCOPED_TRACE(log);
    // The leading slash is dropped to make the name relative to the tree. A log without records
    // gets an empty list here, which passes only if its file has no lines.
    ExpectRecordsOfLines(recordsOf[log], ReadFile(tree.Abs(log.substr(1))), shape);
  }
}

void ExpectRecordsOfLines(const std::vector<nlohmann::json>& records, const std::string& text,
                          EStampShape shape) {
  const std::vector<std::string> lines = hvxkit::SplitLines(text);
  // The loop indexes both lists with one count, so unequal sizes end this check; the caller still
  // goes on to the next log.
  ASSERT_EQ(records.size(), lines.size()) << "one record per line of:\n" << text;
  const std::string host = ShortHostName();
  // Records come newest first: record i is the line i places from the end.
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string& line = lines[lines.size() - 1 - i];
    const nlohmann::json& record = records[i];
    SCOPED_TRACE("line: " + line + "\nrecord: " + record.dump());
    // An RFC 3339 stamp holds no blank and ends at the first one. A traditional stamp holds blanks
    // itself but is always 15 characters long.
    const std::size_t stampEnd =
        shape == EStampShape::eRfc3339 ? line.find(' ') : std::string("Dec 25 06:04:02").size();
    // Also fails when no blank was found, since npos is never less than the size, and keeps the
    // substr calls below within the line.
    ASSERT_LT(stampEnd, line.size());
    const std::string stamp = line.substr(0, stampEnd);
    const std::string expected = shape == EStampShape::eRfc3339
                                     ? DmtfOfRfc3339(stamp)
                                     : DmtfOfTraditional(stamp, kDaemonOffsetMinutes);
    ASSERT_NE(expected, "") << "the daemon wrote a stamp of another shape: " << stamp;
    EXPECT_EQ(record.at("MessageTimestamp"), expected);
    EXPECT_EQ(record.at("HostName"), host);
    // The host name, source and message make up the rest of the line, as the daemon wrote it.
    const std::string rest = record.at("HostName").get<std::string>() + " " +
                             record.at("Source").get<std::string>() + ": " +
                             record.at("Message").get<std::string>();
    EXPECT_EQ(line.substr(stampEnd + 1), rest);
  }
}

void ExpectEveryPriorityReadBack(const TDaemonFiles& files,
                                 const std::vector<std::string>& arguments,
                                 const hvxkit::TTempTree& tree, std::size_t fewestLogs,
                                 EStampShape shape) {
  const std::string socket = tree.Abs("dev/log");
  {
    // The inner block bounds the daemon's life: if a check in it fails and returns early, the
    // destructor still stops the process.
    TDaemon daemon(files, arguments, kDaemonZone, tree.Abs("daemon/output"));
    ASSERT_EQ(daemon.SpawnError(), "");
    ASSERT_EQ(daemon.WaitForSocket(socket), "");
    ASSERT_EQ(SendEveryPriority(daemon, socket, tree.Abs("var/log/user.log")), "");
    ASSERT_EQ(daemon.StopCleanly(), "");
  }
  const std::set<std::string> written = WrittenLogs(tree);
  std::string names;
  for (const std::string& log : written) names += " " + log;
  // Without a lower bound, a daemon that wrote nothing would pass, as an empty set of logs would
  // match a collector that names none.
  ASSERT_GE(written.size(), fewestLogs)
      << "the daemon wrote too few logs to tell anything:" << names << "\nit said:\n"
      << ReadFile(tree.Abs("daemon/output"));
  ExpectLogsReadBack(tree, written, shape);
}

}  // namespace daemonkit
