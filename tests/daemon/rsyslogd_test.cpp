// Logs written by the real syslog daemon, read back through hvxhost. rsyslogd (Debian's
// package, unpacked into the build tree by fetch-rsyslogd) runs in the foreground on a socket
// of its own in a temporary tree, logger sends it a few messages, and once the daemon has
// stopped, hvxhost reads the file it wrote: every line must come back as one record with the
// line's own host name, source, message and time stamp. The daemon and hvxhost run under
// fixed time zones, so the expected stamps do not depend on the machine's zone or the day.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostkit.h"
#include "suitehelpers.h"

extern char** environ;

namespace {

using hvxkit::kRecordClass;
using hvxkit::Run;
using hvxkit::RunHost;
using hvxkit::SplitLines;
using hvxkit::TRunResult;
using hvxkit::TTempTree;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// fetch-rsyslogd's exit status when the packages cannot be had on this machine.
constexpr int kUnavailable = 3;

// The daemon's zone: half an hour off any whole-hour zone and without summer time, so that
// every stamp it writes carries +05:30 and a reader that falls back on UTC or on whole hours
// shows at once.
const char kDaemonZone[] = "<+0530>-5:30";
constexpr int kDaemonOffsetMinutes = 330;

constexpr auto kPatience = 10s;  // for the socket, the messages and the daemon's exit

enum class EFileFormat {
  eDefault,      // rsyslogd's own default: RFC 3339 stamps with microseconds and offset
  eTraditional,  // RSYSLOG_TraditionalFileFormat: "Dec 25 06:04:02", no year, no fraction
};

struct TDaemonFiles {
  std::string rsyslogd;
  std::string modules;
  std::string libraries;
};

// The unpacked daemon, fetched on first use. Skips the test (and says why) when the packages
// cannot be fetched here; fails it on every other fault of the script.
std::optional<TDaemonFiles> FetchDaemon(std::string* skipReason) {
  const TRunResult fetched = Run(HVX_FETCH_RSYSLOGD, {HVX_DAEMON_CACHE});
  if (fetched.exitCode == kUnavailable) {
    *skipReason = "rsyslogd is unavailable: " + fetched.err;
    return std::nullopt;
  }
  if (fetched.exitCode != 0) {
    ADD_FAILURE() << "fetch-rsyslogd failed with status " << fetched.exitCode << ":\n"
                  << fetched.err;
    return std::nullopt;
  }
  std::map<std::string, std::string> values;
  for (const std::string& line : SplitLines(fetched.out)) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  if (values["rsyslogd"].empty() || values["modules"].empty()) {
    ADD_FAILURE() << "fetch-rsyslogd printed no daemon:\n" << fetched.out;
    return std::nullopt;
  }
  return TDaemonFiles{values["rsyslogd"], values["modules"], values["libraries"]};
}

// rsyslogd's configuration with every path below `prefix`: the temporary tree for the daemon,
// "" for the copy that the collector reads inside that tree. The daemon's own messages (start,
// stop) go to the same log instead of the machine's syslog socket.
std::string DaemonConfig(const std::string& prefix, EFileFormat format) {
  std::string config = "global(processInternalMessages=\"on\" workDirectory=\"" + prefix +
                       "/var/spool/rsyslog\")\n"
                       "module(load=\"imuxsock\" SysSock.Use=\"off\")\n"
                       "input(type=\"imuxsock\" Socket=\"" +
                       prefix + "/dev/log\" CreatePath=\"on\")\n";
  if (format == EFileFormat::eTraditional)
    config += "$ActionFileDefaultTemplate RSYSLOG_TraditionalFileFormat\n";
  config += "*.* " + prefix + "/var/log/messages\n";
  return config;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// rsyslogd in the foreground, its standard output and error in a file. The destructor stops
// it and reaps it, also when the test fails early.
class TDaemon {
 public:
  TDaemon(const TDaemonFiles& files, const std::string& config, const std::string& pidFile,
          const std::string& outputFile)
      : m_outputFile(outputFile) {
    std::vector<std::string> arguments = {files.rsyslogd, "-n",    "-f", config,
                                          "-i",           pidFile, "-M", files.modules};
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
      const std::string text = *entry;
      if (text.rfind("TZ=", 0) != 0 && text.rfind("LD_LIBRARY_PATH=", 0) != 0)
        environment.push_back(text);
    }
    environment.push_back(std::string("TZ=") + kDaemonZone);
    if (!files.libraries.empty()) environment.push_back("LD_LIBRARY_PATH=" + files.libraries);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int error = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
      m_pid = -1;
      m_spawnError = std::string("cannot start ") + argv[0] + ": " + std::strerror(error);
    }
  }
  ~TDaemon() { Stop(); }
  TDaemon(const TDaemon&) = delete;
  TDaemon& operator=(const TDaemon&) = delete;

  const std::string& SpawnError() const { return m_spawnError; }
  bool Running() {
    if (m_pid <= 0) return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) != m_pid) return true;
    m_pid = -1;
    m_status = status;
    return false;
  }
  // SIGTERM, then the exit status, waited for at most kPatience; a daemon that does not stop
  // by then is killed. Returns the wait status (or that of an earlier exit).
  std::optional<int> Stop() {
    if (!Running()) return m_status;
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (Running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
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
  bool Killed() const { return m_killed; }
  std::string Output() const { return ReadFile(m_outputFile); }

 private:
  std::string m_outputFile;
  std::string m_spawnError;
  pid_t m_pid = -1;
  std::optional<int> m_status;
  bool m_killed = false;
};

// One message as logger sends it.
struct TSent {
  std::string tag;
  std::string pid;  // "" for none
  std::string text;
  std::string Source() const { return pid.empty() ? tag : tag + "[" + pid + "]"; }
};

// Distinct tags and texts: one with a pid, colons and a slash in a text, a UTF-8 letter.
const std::vector<TSent> kSent = {
    {"backupd", "4242", "snapshot of /srv/data finished: 3 files, 12 MiB"},
    {"cron-watch", "", "job nightly-report took 42 s"},
    {"sshd-probe", "", "Accepted publickey for deploy from 192.0.2.7 port 50522"},
    {"greeter", "", "caf\xc3\xa9 cr\xc3\xa8me is ready"},
    {"disk.health", "", "sda: temperature 38 C, reallocated sectors 0"},
};

// The machine's host name as rsyslogd writes it: without its domain.
std::string ShortHostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  const std::string full = name;
  return full.substr(0, full.find('.'));
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// An RFC 3339 stamp as rsyslogd writes it ("2026-12-25T14:22:53.946136+05:30") in the DMTF
// date-time text, with the stamp's own microseconds and offset ("20261225142253.946136+330");
// "" for any other text.
std::string DmtfOfRfc3339(const std::string& stamp) {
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
  char offset[8];
  std::snprintf(offset, sizeof offset, "%c%03d", stamp[26],
                std::stoi(hours) * 60 + std::stoi(minutes));
  return digits + "." + fraction + offset;
}

// A traditional stamp ("Dec  5 14:22:53") written under kDaemonZone in the DMTF date-time
// text: the year is this year in that zone unless the month and day lie after today there,
// the offset is the zone's, the microseconds are zero. "" for any other text.
std::string DmtfOfTraditional(const std::string& stamp) {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const std::size_t monthAt = std::string(kMonths).find(stamp.substr(0, 3));
  if (stamp.size() != 15 || monthAt == std::string::npos || monthAt % 3 != 0 || stamp[3] != ' ' ||
      stamp[6] != ' ' || stamp[9] != ':' || stamp[12] != ':')
    return "";
  const int month = static_cast<int>(monthAt / 3) + 1;
  const std::string dayText = stamp.substr(4, 2);
  const std::string day = dayText[0] == ' ' ? dayText.substr(1) : dayText;
  const std::string time = stamp.substr(7, 2) + stamp.substr(10, 2) + stamp.substr(13, 2);
  if (!AllDigits(day) || !AllDigits(time)) return "";

  const std::time_t zoneNow = std::time(nullptr) + std::time_t{kDaemonOffsetMinutes} * 60;
  std::tm today{};
  gmtime_r(&zoneNow, &today);
  int year = today.tm_year + 1900;
  if (month > today.tm_mon + 1 || (month == today.tm_mon + 1 && std::stoi(day) > today.tm_mday))
    --year;
  char date[40];
  std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, std::stoi(day));
  return date + time + ".000000+" + std::to_string(kDaemonOffsetMinutes);
}

// Which file of the tree holds the rules that name the log for the collector.
enum class ERules {
  eSyslogConf,   // etc/syslog.conf with the rule alone, as a classic syslog.conf has it
  eRsyslogConf,  // etc/rsyslog.conf, the daemon's whole configuration, and no syslog.conf
};

class RsyslogdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string skipReason;
    m_files = FetchDaemon(&skipReason);
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
  }

  // Runs the daemon writing `format`, sends kSent, stops it, and checks hvxhost's records of
  // the log against its lines.
  void CheckDaemonLog(EFileFormat format, ERules rules) {
    ASSERT_TRUE(m_files.has_value());
    const TTempTree tree;
    tree.MakeDir("var/spool/rsyslog");
    tree.MakeDir("var/log");
    tree.MakeDir("run");
    tree.Write("daemon/rsyslogd.conf", DaemonConfig(tree.Path(), format));
    if (rules == ERules::eSyslogConf) {
      tree.Write("etc/syslog.conf", "*.* /var/log/messages\n");
    } else {
      tree.Write("etc/rsyslog.conf", DaemonConfig("", format));
    }
    const std::string socket = tree.Abs("dev/log");
    const std::string log = tree.Abs("var/log/messages");

    std::string text;
    {
      TDaemon daemon(*m_files, tree.Abs("daemon/rsyslogd.conf"), tree.Abs("run/rsyslogd.pid"),
                     tree.Abs("daemon/output"));
      ASSERT_EQ(daemon.SpawnError(), "");
      auto deadline = std::chrono::steady_clock::now() + kPatience;
      struct stat socketStatus {};
      while (!(stat(socket.c_str(), &socketStatus) == 0 && S_ISSOCK(socketStatus.st_mode))) {
        ASSERT_TRUE(daemon.Running()) << "rsyslogd ended before it made " << socket << ":\n"
                                      << daemon.Output();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "rsyslogd made no socket " << socket << " within 10 s:\n"
            << daemon.Output();
        std::this_thread::sleep_for(10ms);
      }

      for (const TSent& sent : kSent) {
        Strings arguments = {"-u", socket, "-t", sent.tag};
        if (!sent.pid.empty()) arguments.push_back("--id=" + sent.pid);
        arguments.push_back("--");
        arguments.push_back(sent.text);
        const TRunResult logged = hvxkit::Run("logger", arguments);
        ASSERT_EQ(logged.exitCode, 0) << "logger -t " << sent.tag << ": " << logged.err;
      }

      deadline = std::chrono::steady_clock::now() + kPatience;
      auto allWritten = [&] {
        text = ReadFile(log);
        for (const TSent& sent : kSent) {
          if (text.find(" " + sent.Source() + ": " + sent.text + "\n") == std::string::npos)
            return false;
        }
        return true;
      };
      while (!allWritten()) {
        ASSERT_TRUE(daemon.Running()) << "rsyslogd ended early:\n" << daemon.Output();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "not every message reached " << log << " within 10 s; it holds:\n"
            << text << "rsyslogd said:\n"
            << daemon.Output();
        std::this_thread::sleep_for(20ms);
      }

      const std::optional<int> status = daemon.Stop();
      ASSERT_FALSE(daemon.Killed()) << "rsyslogd ignored SIGTERM for 10 s";
      ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
          << "rsyslogd ended with wait status " << status.value_or(-1) << ":\n"
          << daemon.Output();
      EXPECT_EQ(daemon.Output(), "") << "rsyslogd wrote to its standard output or error";
    }
    text = ReadFile(log);  // with the daemon's own last lines

    // rsyslogd runs under kDaemonZone. hvxhost reads RFC 3339 stamps with their own offset,
    // so it runs under UTC there to show that; a traditional stamp has no offset and is read
    // in hvxhost's zone, which must then be the daemon's.
    const std::string hostZone = format == EFileFormat::eDefault ? "UTC0" : kDaemonZone;
    const TRunResult run = RunHost({"--root", tree.Path(), "--format", "json", kRecordClass},
                                   {{"HVX_EVENTLOG_MAX", "100"}, {"TZ", hostZone}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<nlohmann::json> records;
    for (const std::string& line : SplitLines(run.out)) {
      const nlohmann::json object = nlohmann::json::parse(line);
      if (object.at("class") == kRecordClass) records.push_back(object.at("properties"));
    }

    // Records come newest first: record i is the line i places from the end.
    const Strings lines = SplitLines(text);
    ASSERT_EQ(records.size(), lines.size()) << "one record per line of:\n" << text;
    const std::string host = ShortHostName();
    std::map<std::string, std::vector<nlohmann::json>> bySource;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::string& line = lines[lines.size() - 1 - i];
      const nlohmann::json& record = records[i];
      SCOPED_TRACE("line: " + line + "\nrecord: " + record.dump());
      const std::size_t stampEnd =
          format == EFileFormat::eDefault ? line.find(' ') : std::string("Dec 25 06:04:02").size();
      ASSERT_LT(stampEnd, line.size());
      const std::string stamp = line.substr(0, stampEnd);
      const std::string expected =
          format == EFileFormat::eDefault ? DmtfOfRfc3339(stamp) : DmtfOfTraditional(stamp);
      ASSERT_NE(expected, "") << "rsyslogd wrote a stamp of another shape: " << stamp;
      EXPECT_EQ(record.at("MessageTimestamp"), expected);
      EXPECT_EQ(record.at("LogName"), "/var/log/messages");
      EXPECT_EQ(record.at("HostName"), host);
      // The host name, source and message make up the rest of the line, as the daemon wrote
      // it.
      const std::string rest = record.at("HostName").get<std::string>() + " " +
                               record.at("Source").get<std::string>() + ": " +
                               record.at("Message").get<std::string>();
      EXPECT_EQ(line.substr(stampEnd + 1), rest);
      bySource[record.at("Source")].push_back(record);
    }
    for (const TSent& sent : kSent) {
      SCOPED_TRACE(sent.Source());
      ASSERT_EQ(bySource[sent.Source()].size(), 1u) << "one record with this source";
      EXPECT_EQ(bySource[sent.Source()].front().at("Message"), sent.text);
    }
    // The daemon's own start line (quotes, brackets and a URL in its message) is read too.
    bool started = false;
    for (const nlohmann::json& record : bySource["rsyslogd"]) {
      const std::string message = record.at("Message");
      started =
          started || (message.rfind("[origin software=\"rsyslogd\"", 0) == 0 &&
                      message.size() > 7 && message.compare(message.size() - 7, 7, "] start") == 0);
    }
    EXPECT_TRUE(started) << "no record of rsyslogd's start line in:\n" << text;
  }

  std::optional<TDaemonFiles> m_files;
};

TEST_F(RsyslogdTest, DefaultFormatRecordsKeepTheirStampsOwnOffsetAndMicroseconds) {
  CheckDaemonLog(EFileFormat::eDefault, ERules::eSyslogConf);
}

TEST_F(RsyslogdTest, TraditionalFormatRecordsAreReadInTheDaemonsZone) {
  CheckDaemonLog(EFileFormat::eTraditional, ERules::eSyslogConf);
}

// A machine whose syslog daemon is rsyslogd has its rules in /etc/rsyslog.conf and often no
// /etc/syslog.conf at all: the collector falls back on rsyslog.conf then. Here the tree holds
// the daemon's own configuration (module and input statements, the legacy rule naming the
// log) as etc/rsyslog.conf.
TEST_F(RsyslogdTest, RulesFromRsyslogConfWhenThereIsNoSyslogConf) {
  CheckDaemonLog(EFileFormat::eDefault, ERules::eRsyslogConf);
}

}  // namespace
