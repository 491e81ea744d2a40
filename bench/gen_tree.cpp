// gen_tree: writes a realistic classic syslog system tree below a directory, or a system
// tree whose only log is the journal, for the end-to-end benchmarks.
//
//   gen_tree --out DIR [--tree L|M|R|S|W|U|J] [--scale F] [--seed N] [size overrides]
//
// The tree holds etc/syslog.conf (one rule per log, plus rules that name no file),
// etc/logrotate.conf (global directives, an include of etc/logrotate.d and a block of its
// own), etc/logrotate.d/syslog (one block naming every log) and, below var/log, each log's
// current file and its rotated predecessors: NAME.N plain, or NAME.N.gz compressed at
// level 1. Lines read 'Mmm dd hh:mm:ss host prog[pid]: message' with programs with and
// without a process number, messages of 40 to 200 characters and time stamps that rise from
// the oldest rotated file to the end of the current one. The same seed gives the same bytes.
//
// The presets:
//   L  one log: a current file of 1 GiB, 4 rotated files of 256 MiB each, all compressed;
//   M  the same tree as L (the benchmark runs it with a larger record cap);
//   R  just rotated: a current file of 100 lines, a plain .1 of 256 MiB, .2.gz to .4.gz of
//      256 MiB each (compress with delaycompress);
//   S  20 logs with a current file of 5 MB and 4 rotations of 5 MB each (delaycompress);
//   W  20 000 small logs (--logs sets the count): a current file of 5 lines and a plain .1
//      of about 600 bytes each, and each log's block in a file of its own in
//      etc/logrotate.d, named as the log;
//   U  one log: a current file of 100 lines and a .1.gz of 256 MiB whose text ends in no
//      line feed;
//   J  no syslog configuration, and below var/log/journal/MACHINE-ID/ a journal of 280 000
//      entries (about 226 MB of journal files) over four weeks of one boot, written by
//      systemd-journal-remote from export text made here: the same programs and messages as
//      the syslog trees, with the fields that journald gives each transport (_HOSTNAME,
//      SYSLOG_IDENTIFIER, _PID, _COMM, the unit and process fields, realtime and monotonic
//      stamps). Only --scale, --entries, --seed, --host and --journal-remote apply to it.
// --scale multiplies every size given in bytes (not the line count of R's current file), so
// that a smoke run can use a small tree. Sizes of rotated files are those of their text.
//
// Standard output: one line per file written, "KIND PATH TEXT-BYTES LINES STORED-BYTES",
// KIND one of config, current, rotated, PATH as the collector names it ("/var/log/...").
// For J: "export - TEXT-BYTES ENTRIES 0" for the export text, then "journal PATH BYTES 0
// BYTES" for each journal file.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef HVX_GEN_HAVE_ZLIB
#include <zlib.h>
#endif

extern char** environ;

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
// Lines are gathered in chunks of about this size before they are written.
constexpr std::size_t kChunk = std::size_t{4} << 20;
// The oldest rotated file begins at 2023-11-06 00:00:00 (a Monday); each rotated file spans
// one week, as under weekly rotation.
constexpr std::int64_t kTimelineStart = 1699228800;
constexpr std::int64_t kWeek = std::int64_t{7} * 24 * 3600;
constexpr int kMinMessage = 40;
constexpr int kMaxMessage = 200;

enum class ECompress { eNone, eAll, eDelay };

struct TTreeLayout {
  int logs = 1;
  std::uint64_t currentBytes = kGiB;
  std::uint64_t currentLines = 0;  // when not 0, the current file has this many lines instead
  int rotations = 4;
  std::uint64_t rotatedBytes = 256 * kMiB;
  ECompress compress = ECompress::eAll;
  // Each log's block in a file of its own in etc/logrotate.d (named as the log) instead of
  // one block naming every log in etc/logrotate.d/syslog.
  bool blockPerLog = false;
  // The rotated files' texts end in no line feed (their last line is whole all the same).
  bool unterminated = false;
};

// splitmix64: small, fast and the same on every platform, unlike the standard distributions.
class TRandom {
 public:
  explicit TRandom(std::uint64_t seed) : m_state(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // A number in [0, bound).
  std::uint32_t Below(std::uint32_t bound) {
    return static_cast<std::uint32_t>(((Next() >> 32) * bound) >> 32);
  }

 private:
  std::uint64_t m_state;
};

struct TProgram {
  const char* name;
  int pidKind;  // 0: no [pid]; 1: a fixed pid; 2: a new pid now and then; 3: a pid per line
  int weight;
  std::vector<const char*> templates;  // "%d" a number, "%u" a user name, "%a" an address octet
};

const std::vector<TProgram>& Programs() {
  static const std::vector<TProgram> programs = {
      {"kernel",
       0,
       14,
       {"usb 1-1: new high-speed USB device number %d using ehci-pci",
        "EXT4-fs (sda%a): mounted filesystem with ordered data mode. Opts: (null)",
        "e1000e 0000:00:19.0 eth0: NIC Link is Up 1000 Mbps Full Duplex, Flow Control: None",
        "IPv4: martian source 10.0.%a.%a from 10.0.%a.%a, on dev eth0"}},
      {"sshd",
       3,
       18,
       {"Accepted publickey for %u from 10.%a.%a.%a port %d ssh2: RSA SHA256:%d",
        "pam_unix(sshd:session): session opened for user %u(uid=%d) by (uid=0)",
        "Connection closed by 192.0.2.%a port %d [preauth]",
        "Invalid user %u from 198.51.100.%a port %d"}},
      {"CRON",
       3,
       12,
       {"(root) CMD (   cd / && run-parts --report /etc/cron.hourly)",
        "pam_unix(cron:session): session closed for user %u"}},
      {"systemd",
       1,
       12,
       {"Started Session %d of user %u.", "Starting Cleanup of Temporary Directories...",
        "Finished Daily apt upgrade and clean activities.", "%u.service: Succeeded."}},
      {"postfix/smtpd",
       2,
       8,
       {"connect from unknown[198.51.100.%a]",
        "disconnect from unknown[198.51.100.%a] ehlo=1 "
        "mail=1 rcpt=0/1 data=0 commands=2/3",
        "NOQUEUE: reject: RCPT from unknown[203.0.113.%a]: 554 5.7.1 Relay access denied"}},
      {"dhclient",
       2,
       5,
       {"DHCPREQUEST for 10.0.%a.%a on eth0 to 10.0.0.1 port 67",
        "bound to 10.0.%a.%a -- renewal in %d seconds."}},
      {"ntpd", 1, 4, {"adjusting local clock by 0.%ds", "kernel reports TIME_ERROR: 0x%d"}},
      {"su",
       0,
       3,
       {"(to root) %u on pts/%a", "pam_unix(su:session): session opened for user root"}},
      {"sudo",
       0,
       5,
       {"   %u : TTY=pts/%a ; PWD=/home/%u ; USER=root ; COMMAND=/usr/bin/systemctl restart web",
        "pam_unix(sudo:session): session closed for user root"}},
      {"smartd",
       1,
       3,
       {"Device: /dev/sda [SAT], SMART Usage Attribute: 194 Temperature_Celsius changed from %d "
        "to %d"}},
      {"named",
       1,
       6,
       {"client @0x7f%d 192.0.2.%a#%d (example.net): query (cache) 'example.net/A/IN' denied",
        "zone example.org/IN: loaded serial %d"}},
      {"nginx",
       2,
       8,
       {"%d#%d: *%d upstream timed out (110: Connection timed out) while reading response header",
        "%d#%d: *%d open() \"/srv/www/favicon.ico\" failed (2: No such file or directory)"}},
  };
  return programs;
}

const char* const kUsers[] = {"root",   "alice",    "bob",    "carol", "deploy",
                              "backup", "www-data", "nagios", "git",   "postgres"};
const char* const kWords[] = {
    "request", "failed",    "retrying",      "after",    "timeout",   "connection",
    "reset",   "by",        "peer",          "queue",    "flushed",   "worker",
    "started", "stopped",   "cache",         "miss",     "for",       "key",
    "session", "closed",    "user",          "limit",    "reached",   "disk",
    "usage",   "at",        "percent",       "checksum", "mismatch",  "in",
    "block",   "reloading", "configuration", "done",     "ok",        "warning",
    "slow",    "response",  "from",          "backend",  "handshake", "completed",
    "with",    "cipher",    "scheduled",     "job",      "finished",  "status",
    "code",    "bytes",     "sent",          "received"};

void AppendNumber(std::string& out, std::uint64_t value) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out.push_back(digits[--n]);
}

// Turns days since 1970-01-01 into the civil month (1-12) and day of the month.
void CivilFromDays(std::int64_t days, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
}

int TotalWeight() {
  int total = 0;
  for (const TProgram& program : Programs()) total += program.weight;
  return total;
}

// A program index drawn by the programs' weights.
std::size_t PickProgram(TRandom& random, int totalWeight) {
  std::uint32_t pick = random.Below(static_cast<std::uint32_t>(totalWeight));
  const auto& programs = Programs();
  for (std::size_t i = 0; i < programs.size(); ++i) {
    if (pick < static_cast<std::uint32_t>(programs[i].weight)) return i;
    pick -= static_cast<std::uint32_t>(programs[i].weight);
  }
  return 0;
}

// A message of 40 to 200 characters: a template of the program, then words, cut to length.
void AppendMessage(TRandom& random, std::string& out, const TProgram& program) {
  const std::size_t length = kMinMessage + random.Below(kMaxMessage - kMinMessage + 1);
  const std::size_t begin = out.size();
  const char* text =
      program.templates[random.Below(static_cast<std::uint32_t>(program.templates.size()))];
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] != '\0') {
      ++p;
      if (*p == 'd') {
        AppendNumber(out, random.Below(100000));
      } else if (*p == 'a') {
        AppendNumber(out, 1 + random.Below(254));
      } else {
        out += kUsers[random.Below(sizeof kUsers / sizeof kUsers[0])];
      }
    } else {
      out.push_back(*p);
    }
  }
  while (out.size() - begin < length) {
    out.push_back(' ');
    out += kWords[random.Below(sizeof kWords / sizeof kWords[0])];
  }
  out.resize(begin + length);
  if (out.back() == ' ') out.back() = '.';
}

// The 'Mmm dd hh:mm:ss' text of a time, remade only when the second changes.
class TStampCache {
 public:
  const std::string& Text(std::int64_t seconds) {
    if (seconds != m_seconds || m_text.empty()) {
      static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
      unsigned month = 1;
      unsigned day = 1;
      CivilFromDays(seconds / 86400, month, day);
      const unsigned inDay = static_cast<unsigned>(seconds % 86400);
      char text[32];
      std::snprintf(text, sizeof text, "%s %2u %02u:%02u:%02u", kMonths[month - 1], day,
                    inDay / 3600, inDay / 60 % 60, inDay % 60);
      m_text = text;
      m_seconds = seconds;
    }
    return m_text;
  }

 private:
  std::int64_t m_seconds = -1;
  std::string m_text;
};

// Makes the lines of one file: time stamps rising evenly from `start` over `span` seconds as
// the text grows towards `targetBytes` (or over `targetLines` lines).
class TLineMaker {
 public:
  TLineMaker(std::uint64_t seed, std::string host, std::int64_t start, std::int64_t span)
      : m_random(seed), m_host(std::move(host)), m_start(start), m_span(span) {
    const auto& programs = Programs();
    m_totalWeight = TotalWeight();
    m_pids.resize(programs.size());
    for (std::size_t i = 0; i < programs.size(); ++i) {
      m_pids[i] = std::strcmp(programs[i].name, "systemd") == 0 ? 1 : 200 + m_random.Below(30000);
    }
  }

  // Appends one line; `progress` in [0, 1] places its time stamp within the file's span.
  void Append(std::string& out, double progress) {
    const std::int64_t seconds =
        m_start + static_cast<std::int64_t>(progress * static_cast<double>(m_span));
    out += m_stamps.Text(seconds);
    out.push_back(' ');
    out += m_host;
    out.push_back(' ');
    // One line in a thousand is the syslog daemon's mark, without program or colon.
    if (m_random.Below(1000) == 0) {
      out += "-- MARK --\n";
      return;
    }
    const std::size_t index = PickProgram();
    const TProgram& program = Programs()[index];
    out += program.name;
    if (program.pidKind != 0) {
      if (program.pidKind == 3 || (program.pidKind == 2 && m_random.Below(50) == 0)) {
        m_pids[index] = 200 + m_random.Below(60000);
      }
      out.push_back('[');
      AppendNumber(out, m_pids[index]);
      out.push_back(']');
    }
    out += ": ";
    AppendMessage(out, program);
    out.push_back('\n');
  }

 private:
  std::size_t PickProgram() { return ::PickProgram(m_random, m_totalWeight); }
  void AppendMessage(std::string& out, const TProgram& program) {
    ::AppendMessage(m_random, out, program);
  }

  TRandom m_random;
  std::string m_host;
  std::int64_t m_start;
  std::int64_t m_span;
  int m_totalWeight = 0;
  std::vector<std::uint32_t> m_pids;
  TStampCache m_stamps;
};

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

void WriteAll(int fd, const char* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(ErrnoText("cannot write " + path));
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Where the text of one file goes: the file itself, or a gzip stream (level 1).
class TSink {
 public:
  virtual ~TSink() = default;
  virtual void Write(const std::string& chunk) = 0;
  virtual void Close() = 0;
};

class TPlainSink : public TSink {
 public:
  explicit TPlainSink(const std::string& path) : m_path(path) {
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0) throw std::runtime_error(ErrnoText("cannot create " + path));
  }
  ~TPlainSink() override {
    if (m_fd >= 0) ::close(m_fd);
  }
  void Write(const std::string& chunk) override {
    WriteAll(m_fd, chunk.data(), chunk.size(), m_path);
  }
  void Close() override {
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) throw std::runtime_error(ErrnoText("cannot close " + m_path));
  }

 private:
  std::string m_path;
  int m_fd = -1;
};

#ifdef HVX_GEN_HAVE_ZLIB
class TGzipSink : public TSink {
 public:
  explicit TGzipSink(const std::string& path) : m_path(path) {
    m_file = ::gzopen(path.c_str(), "wb1");
    if (m_file == nullptr) throw std::runtime_error(ErrnoText("cannot create " + path));
    ::gzbuffer(m_file, 1 << 20);
  }
  ~TGzipSink() override {
    if (m_file != nullptr) ::gzclose(m_file);
  }
  void Write(const std::string& chunk) override {
    if (chunk.empty()) return;
    if (::gzwrite(m_file, chunk.data(), static_cast<unsigned>(chunk.size())) <= 0) {
      throw std::runtime_error("cannot compress into " + m_path);
    }
  }
  void Close() override {
    gzFile file = m_file;
    m_file = nullptr;
    if (::gzclose(file) != Z_OK) throw std::runtime_error("cannot finish " + m_path);
  }

 private:
  std::string m_path;
  gzFile m_file = nullptr;
};
#else
// Without zlib the text goes through `gzip -1`, whose standard output is the file.
class TGzipSink : public TSink {
 public:
  explicit TGzipSink(const std::string& path) : m_path(path) {
    int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) throw std::runtime_error(ErrnoText("cannot create " + path));
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      ::close(out);
      throw std::runtime_error(ErrnoText("cannot make a pipe for " + path));
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    char gzip[] = "gzip";
    char level[] = "-1";
    char toStdout[] = "-c";
    char* argv[] = {gzip, level, toStdout, nullptr};
    int rc = ::posix_spawnp(&m_pid, "gzip", &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    ::close(out);
    if (rc != 0) {
      ::close(ends[1]);
      throw std::runtime_error("cannot run gzip: " + std::string(std::strerror(rc)));
    }
    m_fd = ends[1];
  }
  ~TGzipSink() override {
    if (m_fd >= 0) ::close(m_fd);
    if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
  }
  void Write(const std::string& chunk) override {
    WriteAll(m_fd, chunk.data(), chunk.size(), m_path);
  }
  void Close() override {
    ::close(m_fd);
    m_fd = -1;
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      throw std::runtime_error("gzip failed for " + m_path);
    }
  }

 private:
  std::string m_path;
  int m_fd = -1;
  pid_t m_pid = -1;
};
#endif

struct TFileJob {
  std::string kind;    // current or rotated
  std::string path;    // as the collector names it, "/var/log/..."
  std::string onDisk;  // below the output directory
  bool gzip = false;
  bool unterminated = false;  // the text's last line has no line feed
  std::uint64_t bytes = 0;    // text size to reach (ignored when lines is not 0)
  std::uint64_t lines = 0;
  std::uint64_t seed = 0;
  std::int64_t start = 0;
  std::int64_t span = 0;
  // Results.
  std::uint64_t writtenBytes = 0;
  std::uint64_t writtenLines = 0;
  std::uint64_t storedBytes = 0;
  std::string error;
};

void MakeFile(TFileJob& job, const std::string& host) {
  std::unique_ptr<TSink> sink;
  if (job.gzip) {
    sink = std::make_unique<TGzipSink>(job.onDisk);
  } else {
    sink = std::make_unique<TPlainSink>(job.onDisk);
  }
  TLineMaker maker(job.seed, host, job.start, job.span);
  std::string chunk;
  chunk.reserve(kChunk + 512);
  // The file ends with the line that reaches the size: every line is whole. An unterminated
  // text keeps its last line in the chunk, so that its line feed can be dropped.
  while (job.lines != 0 ? job.writtenLines < job.lines : job.writtenBytes < job.bytes) {
    if (job.unterminated && chunk.size() >= kChunk) {
      sink->Write(chunk);
      chunk.clear();
    }
    const double progress =
        job.lines != 0 ? static_cast<double>(job.writtenLines) / static_cast<double>(job.lines)
                       : static_cast<double>(job.writtenBytes) / static_cast<double>(job.bytes);
    const std::size_t before = chunk.size();
    maker.Append(chunk, progress);
    job.writtenBytes += chunk.size() - before;
    ++job.writtenLines;
    if (!job.unterminated && chunk.size() >= kChunk) {
      sink->Write(chunk);
      chunk.clear();
    }
  }
  if (job.unterminated && !chunk.empty()) {
    chunk.pop_back();
    --job.writtenBytes;
  }
  sink->Write(chunk);
  sink->Close();
  struct stat st;
  if (::stat(job.onDisk.c_str(), &st) == 0)
    job.storedBytes = static_cast<std::uint64_t>(st.st_size);
}

void MakeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
    throw std::runtime_error(ErrnoText("cannot create directory " + path));
  }
}

void WriteText(const std::string& path, const std::string& text) {
  TPlainSink sink(path);
  sink.Write(text);
  sink.Close();
}

std::vector<std::string> LogNames(int count) {
  static const char* const kNames[] = {"messages",   "secure",     "cron",       "maillog",
                                       "boot.log",   "kern.log",   "daemon.log", "auth.log",
                                       "user.log",   "syslog",     "debug",      "lpr.log",
                                       "spooler",    "mail.err",   "mail.warn",  "local0.log",
                                       "local1.log", "local2.log", "local3.log", "local4.log"};
  constexpr int kKnown = sizeof kNames / sizeof kNames[0];
  std::vector<std::string> names;
  names.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
  for (int i = 0; i < count; ++i) {
    names.push_back(i < kKnown ? std::string(kNames[i]) : "app" + std::to_string(i) + ".log");
  }
  return names;
}

std::string Selector(const std::string& name, int index) {
  if (name == "messages") return "*.info;mail.none;authpriv.none;cron.none";
  if (name == "secure") return "authpriv.*";
  if (name == "cron") return "cron.*";
  if (name == "maillog") return "mail.*";
  if (name == "boot.log") return "local7.*";
  if (name == "kern.log") return "kern.*";
  if (name == "daemon.log") return "daemon.*";
  if (name == "auth.log") return "auth,authpriv.*";
  if (name == "user.log") return "user.*";
  if (name == "syslog") return "*.*;auth,authpriv.none";
  if (name == "debug") return "*.=debug;auth,authpriv.none;mail.none";
  if (name == "lpr.log") return "lpr.*";
  if (name == "spooler") return "uucp,news.crit";
  if (name == "mail.err") return "mail.err";
  if (name == "mail.warn") return "mail.warn";
  if (name.compare(0, 5, "local") == 0 && name.size() > 5)
    return "local" + name.substr(5, 1) + ".*";
  return "local" + std::to_string(index % 7) + ".*";
}

std::string SyslogConf(const std::vector<std::string>& paths) {
  std::string text =
      "# /etc/syslog.conf: configuration of the system logging daemon.\n"
      "# Each rule: a selector, white space, an action.\n\n";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string name = paths[i].substr(paths[i].rfind('/') + 1);
    std::string selector = Selector(name, static_cast<int>(i));
    text += selector;
    // Selector and action are parted by tabs, aligned as in a hand-kept file.
    std::size_t column = selector.size();
    do {
      text.push_back('\t');
      column = (column / 8 + 1) * 8;
    } while (column < 48);
    text += paths[i];
    text.push_back('\n');
  }
  text +=
      "\n# Everybody gets emergency messages.\n"
      "*.emerg\t\t\t\t\t\t*\n"
      "\n# Kernel messages on the console, and a copy of everything at the central log host.\n"
      "kern.*\t\t\t\t\t\t/dev/console\n"
      "*.*\t\t\t\t\t\t@loghost.example.net\n";
  return text;
}

std::string LogrotateConf() {
  return "# see the logrotate configuration manual for details\n"
         "# rotate log files weekly\n"
         "weekly\n\n"
         "# keep 4 weeks worth of backlogs\n"
         "rotate 4\n\n"
         "# create new (empty) log files after rotating old ones\n"
         "create\n\n"
         "# uncomment this if you want your log files compressed\n"
         "#compress\n\n"
         "# packages drop log rotation information into this directory\n"
         "include /etc/logrotate.d\n\n"
         "# no packages own wtmp or btmp -- we'll rotate them here\n"
         "/var/log/wtmp {\n"
         "    missingok\n"
         "    monthly\n"
         "    create 0664 root utmp\n"
         "    rotate 1\n"
         "}\n\n"
         "/var/log/btmp {\n"
         "    missingok\n"
         "    monthly\n"
         "    create 0660 root utmp\n"
         "    rotate 1\n"
         "}\n";
}

std::string LogrotateBlock(const std::vector<std::string>& paths, const TTreeLayout& layout) {
  std::string text;
  if (paths.size() == 1) {
    text = paths[0] + " {\n";
  } else {
    for (const std::string& path : paths) text += path + "\n";
    text += "{\n";
  }
  text += "    rotate " + std::to_string(layout.rotations) + "\n";
  text += "    weekly\n    missingok\n    notifempty\n";
  if (layout.compress != ECompress::eNone) text += "    compress\n";
  if (layout.compress == ECompress::eDelay) text += "    delaycompress\n";
  text +=
      "    sharedscripts\n"
      "    postrotate\n"
      "        /usr/bin/systemctl kill -s HUP syslogd.service >/dev/null 2>&1 || true\n"
      "    endscript\n"
      "}\n";
  return text;
}

TTreeLayout Preset(const std::string& tree) {
  TTreeLayout layout;
  if (tree == "L" || tree == "M") return layout;
  if (tree == "R") {
    layout.currentLines = 100;
    layout.compress = ECompress::eDelay;
    return layout;
  }
  if (tree == "S") {
    layout.logs = 20;
    layout.currentBytes = 5000000;
    layout.rotatedBytes = 5000000;
    layout.compress = ECompress::eDelay;
    return layout;
  }
  if (tree == "W") {
    layout.logs = 20000;
    layout.currentLines = 5;
    layout.rotations = 1;
    layout.rotatedBytes = 600;
    layout.compress = ECompress::eNone;
    layout.blockPerLog = true;
    return layout;
  }
  if (tree == "U") {
    layout.currentLines = 100;
    layout.rotations = 1;
    layout.unterminated = true;
    return layout;
  }
  throw std::invalid_argument("unknown tree " + tree);
}

// ---- Tree J: the journal, written by systemd-journal-remote from export text.

// The entries of tree J at scale 1. With the fields below an entry takes about 790 bytes of
// journal; systemd-journal-remote starts a new file when its data hash table is three
// quarters full (about 56 000 entries, 44 MB here), so 280 000 entries make five archived
// files and the active one, about 226 MB in all.
constexpr std::uint64_t kJournalEntries = 280000;
// The journal spans four weeks from the start of the timeline; the boot is a minute earlier.
constexpr std::int64_t kJournalSpan = 4 * kWeek;
constexpr std::int64_t kBootLead = 60;
// The machine's id: the name of the journal's directory and every entry's _MACHINE_ID.
const char kMachineId[] = "5c3e9a7d1f2b4c6e8a0d2f4b6c8e0a1d";

// How one program's entries reach the journal, parallel to Programs(): the transport, the
// syslog facility, the unit and the process fields that the journal adds to each entry.
struct TJournalSource {
  const char* transport;  // kernel, syslog, journal or stdout
  int facility;
  const char* unit;  // nullptr for the kernel: no process fields at all
  const char* slice;
  const char* cgroup;
  const char* comm;
  const char* exe;
  const char* cmdline;
  int uid;
  bool syslogPid;  // the program logs its pid itself (SYSLOG_PID beside _PID)
};

const std::vector<TJournalSource>& JournalSources() {
  static const std::vector<TJournalSource> sources = {
      {"kernel", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, false},
      {"syslog", 10, "ssh.service", "system.slice", "/system.slice/ssh.service", "sshd",
       "/usr/sbin/sshd", "sshd: /usr/sbin/sshd -D [listener] 0 of 10-100 startups", 0, true},
      {"syslog", 9, "cron.service", "system.slice", "/system.slice/cron.service", "cron",
       "/usr/sbin/cron", "/usr/sbin/cron -f", 0, true},
      {"journal", 3, "init.scope", "-.slice", "/init.scope", "systemd", "/usr/lib/systemd/systemd",
       "/sbin/init", 0, false},
      {"syslog", 2, "postfix@-.service", "system-postfix.slice",
       "/system.slice/system-postfix.slice/postfix@-.service", "smtpd",
       "/usr/lib/postfix/sbin/smtpd", "smtpd -n smtp -t inet -u -c -o stress=", 107, true},
      {"syslog", 3, "ifup@eth0.service", "system-ifup.slice",
       "/system.slice/system-ifup.slice/ifup@eth0.service", "dhclient", "/sbin/dhclient",
       "/sbin/dhclient -4 -v -i -pf /run/dhclient.eth0.pid eth0", 0, true},
      {"syslog", 3, "ntp.service", "system.slice", "/system.slice/ntp.service", "ntpd",
       "/usr/sbin/ntpd", "/usr/sbin/ntpd -p /var/run/ntpd.pid -g -u 108:114", 108, true},
      {"syslog", 10, "session-4.scope", "user-1000.slice",
       "/user.slice/user-1000.slice/session-4.scope", "su", "/usr/bin/su", "su -", 0, false},
      {"syslog", 10, "session-4.scope", "user-1000.slice",
       "/user.slice/user-1000.slice/session-4.scope", "sudo", "/usr/bin/sudo",
       "sudo systemctl restart web", 0, false},
      {"syslog", 3, "smartmontools.service", "system.slice", "/system.slice/smartmontools.service",
       "smartd", "/usr/sbin/smartd", "/usr/sbin/smartd -n", 0, true},
      {"syslog", 3, "named.service", "system.slice", "/system.slice/named.service", "named",
       "/usr/sbin/named", "/usr/sbin/named -f -u bind", 104, true},
      {"stdout", 3, "nginx.service", "system.slice", "/system.slice/nginx.service", "nginx",
       "/usr/sbin/nginx", "nginx: worker process", 33, false},
  };
  return sources;
}

void AppendHex(std::string& out, TRandom& random, int digits) {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < digits; ++i) out.push_back(kHex[random.Below(16)]);
}

// Makes the entries of the journal in the export format: realtime stamps rising evenly (with
// jitter) over the span, one boot, monotonic stamps from that boot, the fields that journald
// gives each transport.
class TJournalMaker {
 public:
  TJournalMaker(std::uint64_t seed, std::string host, std::int64_t start, std::int64_t span,
                std::uint64_t entries)
      : m_random(seed), m_host(std::move(host)) {
    const auto& programs = Programs();
    if (JournalSources().size() != programs.size()) {
      throw std::logic_error("every program needs a journal source");
    }
    m_totalWeight = TotalWeight();
    m_startUs = static_cast<std::uint64_t>(start) * 1000000;
    m_bootUs = m_startUs - static_cast<std::uint64_t>(kBootLead) * 1000000;
    m_stepUs = std::max<std::uint64_t>(
        1, static_cast<std::uint64_t>(span) * 1000000 / std::max<std::uint64_t>(entries, 1));
    AppendHex(m_bootId, m_random, 32);
    m_pids.resize(programs.size());
    m_invocations.resize(programs.size());
    for (std::size_t i = 0; i < programs.size(); ++i) {
      m_pids[i] = std::strcmp(programs[i].name, "systemd") == 0 ? 1 : 200 + m_random.Below(30000);
      AppendHex(m_invocations[i], m_random, 32);
    }
  }

  // Appends entry number `index` (from 0) and the blank line that ends it.
  void Append(std::string& out, std::uint64_t index) {
    // Each entry falls somewhere in its own step, so the stamps still rise.
    const auto jitterBound =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(m_stepUs, 1u << 31));
    const std::uint64_t realtime =
        m_startUs + index * m_stepUs + (jitterBound > 1 ? m_random.Below(jitterBound) : 0);
    const std::size_t program = PickProgram(m_random, m_totalWeight);
    const TProgram& name = Programs()[program];
    const TJournalSource& source = JournalSources()[program];
    Number(out, "__REALTIME_TIMESTAMP", realtime);
    Number(out, "__MONOTONIC_TIMESTAMP", realtime - m_bootUs);
    Field(out, "_BOOT_ID", m_bootId);
    Field(out, "_MACHINE_ID", kMachineId);
    Field(out, "_HOSTNAME", m_host);
    const std::uint32_t level = m_random.Below(100);
    Number(out, "PRIORITY", level < 80 ? 6 : level < 90 ? 5 : level < 96 ? 4 : 3);
    Number(out, "SYSLOG_FACILITY", static_cast<std::uint64_t>(source.facility));
    Field(out, "SYSLOG_IDENTIFIER", name.name);
    Field(out, "_TRANSPORT", source.transport);
    if (source.unit == nullptr) {
      // The kernel's ring buffer: no process, a monotonic stamp of its own.
      Number(out, "_SOURCE_MONOTONIC_TIMESTAMP", realtime - m_bootUs - m_random.Below(5000));
    } else {
      if (name.pidKind == 0 || name.pidKind == 3 ||
          (name.pidKind == 2 && m_random.Below(50) == 0)) {
        m_pids[program] = 200 + m_random.Below(60000);
      }
      if (source.syslogPid) Number(out, "SYSLOG_PID", m_pids[program]);
      if (std::strcmp(source.transport, "syslog") == 0) {
        Field(out, "SYSLOG_TIMESTAMP",
              m_stamps.Text(static_cast<std::int64_t>(realtime / 1000000)));
      }
      if (std::strcmp(source.transport, "journal") == 0) {
        Field(out, "CODE_FILE", "src/core/unit.c");
        Number(out, "CODE_LINE", 5581);
        Field(out, "CODE_FUNC", "unit_log_success");
      }
      Number(out, "_PID", m_pids[program]);
      Number(out, "_UID", static_cast<std::uint64_t>(source.uid));
      Number(out, "_GID", static_cast<std::uint64_t>(source.uid));
      Field(out, "_COMM", source.comm);
      Field(out, "_EXE", source.exe);
      Field(out, "_CMDLINE", source.cmdline);
      Field(out, "_CAP_EFFECTIVE", source.uid == 0 ? "1ffffffffff" : "0");
      Field(out, "_SYSTEMD_CGROUP", source.cgroup);
      Field(out, "_SYSTEMD_UNIT", source.unit);
      Field(out, "_SYSTEMD_SLICE", source.slice);
      Field(out, "_SYSTEMD_INVOCATION_ID", m_invocations[program]);
      if (std::strcmp(source.transport, "stdout") == 0) {
        Field(out, "_STREAM_ID", m_invocations[program]);
      } else {
        Number(out, "_SOURCE_REALTIME_TIMESTAMP", realtime - m_random.Below(2000));
      }
    }
    out += "MESSAGE=";
    AppendMessage(m_random, out, name);
    out += "\n\n";
  }

 private:
  static void Field(std::string& out, const char* name, const std::string& value) {
    Field(out, name, value.c_str());
  }
  static void Field(std::string& out, const char* name, const char* value) {
    out += name;
    out.push_back('=');
    out += value;
    out.push_back('\n');
  }
  static void Number(std::string& out, const char* name, std::uint64_t value) {
    out += name;
    out.push_back('=');
    AppendNumber(out, value);
    out.push_back('\n');
  }

  TRandom m_random;
  std::string m_host;
  int m_totalWeight = 0;
  std::uint64_t m_startUs = 0;
  std::uint64_t m_bootUs = 0;
  std::uint64_t m_stepUs = 1;
  std::string m_bootId;
  std::vector<std::uint32_t> m_pids;
  std::vector<std::string> m_invocations;
  TStampCache m_stamps;
};

std::string FindJournalRemote(const std::string& given) {
  if (!given.empty()) return given;
  for (const char* path :
       {"/lib/systemd/systemd-journal-remote", "/usr/lib/systemd/systemd-journal-remote"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  throw std::runtime_error(
      "systemd-journal-remote is missing (install the systemd-journal-remote package, or give "
      "--journal-remote)");
}

// The export text goes to systemd-journal-remote on its standard input; it writes
// `journalFile` and, when that fills up, moves it aside and starts a new one, as journald
// does. Its own messages go to `logPath`, shown when it fails.
class TJournalRemoteSink : public TSink {
 public:
  TJournalRemoteSink(const std::string& remote, const std::string& journalFile, std::string logPath)
      : m_logPath(std::move(logPath)) {
    int log = ::open(m_logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) throw std::runtime_error(ErrnoText("cannot create " + m_logPath));
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      ::close(log);
      throw std::runtime_error(ErrnoText("cannot make a pipe for " + remote));
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, log, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, log, STDERR_FILENO);
    std::string output = "--output=" + journalFile;
    std::string program = remote;
    char fromStdin[] = "-";
    char* argv[] = {program.data(), output.data(), fromStdin, nullptr};
    int rc = ::posix_spawn(&m_pid, remote.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    ::close(log);
    if (rc != 0) {
      ::close(ends[1]);
      throw std::runtime_error("cannot run " + remote + ": " + std::strerror(rc));
    }
    m_fd = ends[1];
  }
  ~TJournalRemoteSink() override {
    if (m_fd >= 0) ::close(m_fd);
    if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
  }
  void Write(const std::string& chunk) override {
    try {
      WriteAll(m_fd, chunk.data(), chunk.size(), "systemd-journal-remote");
    } catch (const std::exception& error) {
      throw std::runtime_error(std::string(error.what()) + Messages());
    }
  }
  void Close() override {
    ::close(m_fd);
    m_fd = -1;
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      throw std::runtime_error("systemd-journal-remote failed" + Messages());
    }
  }

 private:
  // The end of systemd-journal-remote's messages.
  std::string Messages() const {
    std::string text;
    int fd = ::open(m_logPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[2048];
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd,
            size > static_cast<off_t>(sizeof buffer) ? size - static_cast<off_t>(sizeof buffer) : 0,
            SEEK_SET);
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got > 0) text.assign(": ").append(buffer, static_cast<std::size_t>(got));
    return text;
  }

  std::string m_logPath;
  int m_fd = -1;
  pid_t m_pid = -1;
};

// Writes tree J below `out`: var/log/journal/MACHINE-ID/ with the journal files, and nothing
// in etc/, so that the collector finds no syslog configuration and reports the journal.
// Standard output: "export - TEXT-BYTES ENTRIES 0" for the text fed in, then
// "journal PATH BYTES 0 BYTES" for each journal file.
int MakeJournalTree(const std::string& out, std::uint64_t entries, std::uint64_t seed,
                    const std::string& host, const std::string& remote) {
  const std::string relative = std::string("/var/log/journal/") + kMachineId;
  MakeDirectory(out);
  MakeDirectory(out + "/var");
  MakeDirectory(out + "/var/log");
  MakeDirectory(out + "/var/log/journal");
  MakeDirectory(out + relative);
  const std::string logPath = out + "/journal-remote.log";
  // A reader that stops early must give an error, not a signal.
  ::signal(SIGPIPE, SIG_IGN);
  std::uint64_t textBytes = 0;
  {
    TJournalRemoteSink sink(FindJournalRemote(remote), out + relative + "/system.journal", logPath);
    TJournalMaker maker(seed * 0x100000001b3ULL + 0x4a, host, kTimelineStart, kJournalSpan,
                        entries);
    std::string chunk;
    chunk.reserve(kChunk + 4096);
    for (std::uint64_t i = 0; i < entries; ++i) {
      maker.Append(chunk, i);
      if (chunk.size() >= kChunk) {
        sink.Write(chunk);
        textBytes += chunk.size();
        chunk.clear();
      }
    }
    sink.Write(chunk);
    textBytes += chunk.size();
    sink.Close();
  }
  ::unlink(logPath.c_str());

  std::vector<std::string> names;
  if (DIR* dir = ::opendir((out + relative).c_str())) {
    while (const dirent* item = ::readdir(dir)) {
      const std::string name = item->d_name;
      if (name.size() > 8 && name.compare(name.size() - 8, 8, ".journal") == 0) {
        names.push_back(name);
      }
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  std::printf("export - %llu %llu 0\n", static_cast<unsigned long long>(textBytes),
              static_cast<unsigned long long>(entries));
  for (const std::string& name : names) {
    struct stat st;
    std::string path = out;
    path += relative;
    path += '/';
    path += name;
    if (::stat(path.c_str(), &st) != 0) continue;
    const auto size = static_cast<unsigned long long>(st.st_size);
    std::printf("journal %s/%s %llu 0 %llu\n", relative.c_str(), name.c_str(), size, size);
  }
  return 0;
}

std::uint64_t Scaled(std::uint64_t bytes, double scale) {
  const double scaled = std::floor(static_cast<double>(bytes) * scale);
  return scaled < 1 ? 1 : static_cast<std::uint64_t>(scaled);
}

int Run(int argc, char** argv) {
  std::string out;
  std::string tree = "L";
  double scale = 1.0;
  std::uint64_t seed = 1;
  std::string host = "node01";
  int logs = -1;
  std::int64_t currentBytes = -1;
  std::int64_t currentLines = -1;
  int rotations = -1;
  std::int64_t rotatedBytes = -1;
  std::string compress;
  std::int64_t entries = -1;
  std::string journalRemote;

  CLI::App app{"Writes a classic syslog tree (configuration, logs, rotated logs) below DIR.",
               "gen_tree"};
  app.add_option("--out", out, "directory to write the tree into (made if missing)")->required();
  app.add_option("--tree", tree, "preset: L, M (= L), R, S, W, U or J (the journal)")
      ->check(CLI::IsMember({"L", "M", "R", "S", "W", "U", "J"}));
  app.add_option("--scale", scale, "factor for every size in bytes (default 1)")
      ->check(CLI::PositiveNumber);
  app.add_option("--seed", seed, "seed of the generated text (default 1)");
  app.add_option("--host", host, "host name in every line (default node01)");
  app.add_option("--logs", logs, "number of logs")->check(CLI::Range(1, 100000));
  app.add_option("--current-bytes", currentBytes, "size of each current file");
  app.add_option("--current-lines", currentLines,
                 "lines of each current file (instead of a size; 0: use the size)");
  app.add_option("--rotations", rotations, "rotated files per log")->check(CLI::Range(0, 1000));
  app.add_option("--rotated-bytes", rotatedBytes, "text size of each rotated file");
  app.add_option("--compress", compress,
                 "none (all plain), all (all .gz), delay (.1 plain, older .gz)")
      ->check(CLI::IsMember({"none", "all", "delay"}));
  app.add_option("--entries", entries, "J: journal entries (default 280000 times --scale)")
      ->check(CLI::PositiveNumber);
  app.add_option("--journal-remote", journalRemote,
                 "J: the systemd-journal-remote program (default: found in /lib/systemd)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error);
  }

  while (out.size() > 1 && out.back() == '/') out.pop_back();
  if (tree == "J") {
    const std::uint64_t count =
        entries > 0 ? static_cast<std::uint64_t>(entries) : Scaled(kJournalEntries, scale);
    return MakeJournalTree(out, count, seed, host, journalRemote);
  }

  TTreeLayout layout = Preset(tree);
  if (logs > 0) layout.logs = logs;
  if (currentBytes >= 0) layout.currentBytes = static_cast<std::uint64_t>(currentBytes);
  if (currentLines >= 0) layout.currentLines = static_cast<std::uint64_t>(currentLines);
  if (rotations >= 0) layout.rotations = rotations;
  if (rotatedBytes >= 0) layout.rotatedBytes = static_cast<std::uint64_t>(rotatedBytes);
  if (compress == "none") layout.compress = ECompress::eNone;
  if (compress == "all") layout.compress = ECompress::eAll;
  if (compress == "delay") layout.compress = ECompress::eDelay;
  layout.currentBytes = Scaled(layout.currentBytes, scale);
  layout.rotatedBytes = Scaled(layout.rotatedBytes, scale);

  MakeDirectory(out);
  MakeDirectory(out + "/etc");
  MakeDirectory(out + "/etc/logrotate.d");
  MakeDirectory(out + "/var");
  MakeDirectory(out + "/var/log");

  std::vector<std::string> paths;
  for (const std::string& name : LogNames(layout.logs)) paths.push_back("/var/log/" + name);

  std::vector<TFileJob> jobs;
  for (std::size_t log = 0; log < paths.size(); ++log) {
    // Oldest first: .N down to .1, then the current file, each one week after the other.
    for (int n = layout.rotations; n >= 0; --n) {
      TFileJob job;
      job.seed = seed * 0x100000001b3ULL + log * 1000003 + static_cast<std::uint64_t>(n);
      job.start = kTimelineStart + static_cast<std::int64_t>(layout.rotations - n) * kWeek;
      if (n == 0) {
        job.kind = "current";
        job.path = paths[log];
        job.bytes = layout.currentBytes;
        job.lines = layout.currentLines;
        // A current file smaller than a rotated one has only run for part of a week.
        const double fill =
            layout.currentLines != 0
                ? static_cast<double>(layout.currentLines) * 120.0 /
                      static_cast<double>(std::max<std::uint64_t>(layout.rotatedBytes, 1))
                : static_cast<double>(layout.currentBytes) /
                      static_cast<double>(std::max<std::uint64_t>(layout.rotatedBytes, 1));
        job.span = static_cast<std::int64_t>(static_cast<double>(kWeek) * std::min(1.0, fill));
      } else {
        job.kind = "rotated";
        job.path = paths[log] + "." + std::to_string(n);
        job.gzip =
            layout.compress == ECompress::eAll || (layout.compress == ECompress::eDelay && n > 1);
        if (job.gzip) job.path += ".gz";
        job.unterminated = layout.unterminated;
        job.bytes = layout.rotatedBytes;
        job.span = kWeek;
      }
      job.onDisk = out + job.path;
      jobs.push_back(std::move(job));
    }
  }

  // One thread per file, at most as many at once as there are cores.
  const std::size_t parallel = std::max(1u, std::thread::hardware_concurrency());
  for (std::size_t first = 0; first < jobs.size(); first += parallel) {
    std::vector<std::thread> threads;
    for (std::size_t i = first; i < std::min(jobs.size(), first + parallel); ++i) {
      threads.emplace_back([&job = jobs[i], &host] {
        try {
          MakeFile(job, host);
        } catch (const std::exception& error) {
          job.error = error.what();
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  for (const TFileJob& job : jobs) {
    if (!job.error.empty()) throw std::runtime_error(job.error);
  }

  const std::string syslogConf = SyslogConf(paths);
  const std::string logrotateConf = LogrotateConf();
  WriteText(out + "/etc/syslog.conf", syslogConf);
  WriteText(out + "/etc/logrotate.conf", logrotateConf);
  std::printf("config /etc/syslog.conf %zu 0 %zu\n", syslogConf.size(), syslogConf.size());
  std::printf("config /etc/logrotate.conf %zu 0 %zu\n", logrotateConf.size(), logrotateConf.size());
  if (layout.blockPerLog) {
    for (const std::string& path : paths) {
      const std::string name = "/etc/logrotate.d/" + path.substr(path.rfind('/') + 1);
      const std::string block = LogrotateBlock({path}, layout);
      WriteText(out + name, block);
      std::printf("config %s %zu 0 %zu\n", name.c_str(), block.size(), block.size());
    }
  } else {
    const std::string block = LogrotateBlock(paths, layout);
    WriteText(out + "/etc/logrotate.d/syslog", block);
    std::printf("config /etc/logrotate.d/syslog %zu 0 %zu\n", block.size(), block.size());
  }
  for (const TFileJob& job : jobs) {
    std::printf("%s %s %llu %llu %llu\n", job.kind.c_str(), job.path.c_str(),
                static_cast<unsigned long long>(job.writtenBytes),
                static_cast<unsigned long long>(job.writtenLines),
                static_cast<unsigned long long>(job.storedBytes));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "gen_tree: %s\n", error.what());
    return 1;
  }
}
