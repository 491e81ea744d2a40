// hvxhost: loads one plug-in, runs one data request against an in-memory repository and
// prints every committed instance. See `hvxhost --help` for the contract.

#include <dlfcn.h>
#include <errno.h>
#include <malloc.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "host/host.h"
#include "hostcontrol.h"
#include "orderedformat.h"
#include "output.h"
#include "request.h"

using namespace NQORHVX20;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Instances are formatted in chunks of this many, each chunk's text written in one call: a
// million instances print with about a thousand writes and without holding the whole text.
constexpr std::size_t kFormatChunk = 1024;
// The most threads that format instances: two million instances of a million-record run
// took 0.17 s on four and 0.08 s on eight when the records' paths were written before; now
// that the output writes them, 0.21 s on eight and 0.17 s on twelve (medians of eight runs,
// output to /dev/null; a pipe or a file may take the text slower than that).
constexpr unsigned kMaxFormatThreads = 12;

// The repository outlives Run on purpose: freeing a million instances one by one costs more
// than printing them, and the process ends right after. Reachable from here, it is no leak;
// volatile, so that the never-read store is not optimised away.
std::shared_ptr<TMemoryNamespace>* volatile gRepositoryAtExit = nullptr;

constexpr const char* kUsage = R"(
Usage:
  hvxhost [--root DIR] [--plugin FILE] [--schema FILE] [--format mof|json|table]
          [--log-level LEVEL] [--read-limit BYTES] [--spawn-timeout S] [CLASS ...]
  hvxhost --info [--plugin FILE] | --version | --help
)";

constexpr const char* kFooter =
    "The repository holds the classes of the schema file, with their keys. Without CLASS the\n"
    "request names the schema's classes in the order the file lists them. A CLASS must be one\n"
    "of them (in any case); the classes that an association's references point to are\n"
    "requested before it, and only the classes named are printed. Instances go to standard\n"
    "output in commit order, log messages to standard error as \"LEVEL: message\".\n"
    "\n"
    "Files:\n"
    "  The default plug-in and schema file lie at paths fixed relative to hvxhost: in an\n"
    "  installation " HVX_PLUGIN_DIR_FROM_BIN
    "/libeventlog.pi.so and\n"
    "  " HVX_SCHEMA_DIR_FROM_BIN
    "/eventlog.schema.json, in a build tree\n"
    "  ../lib/ for both; whichever layout's directory exists beside hvxhost.\n"
    "\n"
    "Environment:\n"
    "  HVX_EVENTLOG_MAX        record cap per log file, the newest records win (default 1024)\n"
    "\n"
    "Exit status:\n"
    "  0  the request ran (whatever it produced)\n"
    "  1  the schema cannot be read or is invalid, the plug-in cannot be loaded, did not\n"
    "     register, or failed outside its collectors\n"
    "  2  usage error (an unknown option or CLASS, a missing file or directory)\n"
    "\n"
    "Examples:\n"
    "  hvxhost --root examples/sysroot --format json QORXA_LinuxMessageLog\n"
    "  HVX_EVENTLOG_MAX=100 hvxhost --log-level debug";

// The help's layout: the two synopses, then one line per option (name, value and meaning).
class THelpFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override { return kUsage; }
  std::string make_option_opts(const CLI::Option* option) const override {
    return option->get_option_text().empty() ? "" : " " + option->get_option_text();
  }
};

// Buffered standard output that remembers whether any write failed.
class TOutput {
 public:
  std::string& Buffer() { return m_buffer; }
  void Flush() {
    WriteAll(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
  }
  // Writes `text` after what the buffer holds, without copying it into the buffer.
  void Write(const std::string& text) {
    Flush();
    WriteAll(text.data(), text.size());
  }
  bool Ok() const { return m_ok; }
  int Error() const { return m_error; }

 private:
  void WriteAll(const char* data, std::size_t left) {
    while (left > 0 && m_ok) {
      ssize_t written = ::write(STDOUT_FILENO, data, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        m_error = errno;
        m_ok = false;
        break;
      }
      data += written;
      left -= static_cast<std::size_t>(written);
    }
  }

  std::string m_buffer;
  bool m_ok = true;
  int m_error = 0;
};

// The threads that format the output: as many as the processors this process may run on, up
// to kMaxFormatThreads.
unsigned FormatThreads() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  int processors = 0;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) processors = CPU_COUNT(&allowed);
  if (processors <= 0) processors = static_cast<int>(std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::clamp(processors, 1, static_cast<int>(kMaxFormatThreads)));
}

// A usage error, in one line.
void PrintUsageError(const std::string& message) {
  std::fprintf(stderr, "hvxhost: %s (see hvxhost --help)\n", message.c_str());
}

void PrintError(const std::string& message) {
  std::string line = hvxhost::FormatLogLine(ILogger::eError, message);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The directory that holds the executable, found through /proc/self/exe so that it does not
// depend on the current directory or on how the program was started: a path ending in '/', or
// "" (the current directory) when the executable cannot be found.
std::string ExecutableDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return "";
    if (static_cast<std::size_t>(length) < buffer.size()) {
      std::string exe(buffer.data(), static_cast<std::size_t>(length));
      return exe.substr(0, exe.rfind('/') + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file `name` in the directory `installed`, relative to the executable, when that directory
// exists (an installation), else in ../lib beside the executable (a build tree).
std::string BesideExecutable(const char* installed, const std::string& name) {
  const std::string base = ExecutableDirectory();
  const std::string dir = base + installed;
  return (IsDirectory(dir) ? dir : base + "../lib") + "/" + name;
}

// The default plug-in and the schema file it ships.
std::string DefaultPluginPath() {
  return BesideExecutable(HVX_PLUGIN_DIR_FROM_BIN, "libeventlog.pi.so");
}
std::string DefaultSchemaPath() {
  return BesideExecutable(HVX_SCHEMA_DIR_FROM_BIN, "eventlog.schema.json");
}

// The columns of the terminal that standard output writes to; 0 when it is no terminal, and
// nothing is cut.
std::size_t OutputTerminalWidth() {
  if (::isatty(STDOUT_FILENO) == 0) return 0;
  struct winsize size {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  const char* columns = std::getenv("COLUMNS");
  if (columns != nullptr) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(columns, &end, 10);
    if (end != columns && *end == '\0' && value > 0 && value < 100000) return value;
  }
  return 80;
}

struct TOptions {
  std::string root;
  std::string plugin;
  std::string schema;
  std::string format = "mof";
  std::string logLevel = "warning";
  bool info = false;
  std::vector<std::string> classes;
  std::size_t readLimit = 0;  // 0: the host's default
  double spawnTimeout = 0;    // seconds; 0: the host's default
};

// Accepts a number above zero: a whole one (digits only) when `whole`, else any decimal.
CLI::Validator Positive(bool whole) {
  return CLI::Validator(
      [whole](std::string& text) -> std::string {
        const char* begin = text.c_str();
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(begin, &end);
        const bool digits = text.find_first_not_of("0123456789") == std::string::npos;
        if (end == begin || *end != '\0' || errno != 0 || !(value > 0) || (whole && !digits))
          return std::string(whole ? "a whole number of bytes above 0" : "a number above 0") +
                 " is needed, not \"" + text + "\"";
        return std::string();
      },
      whole ? "BYTES" : "S");
}

// Parses the command line. Returns -1 to go on, otherwise the exit status (help shown, or a
// usage error reported in one line).
int ParseCommandLine(int argc, char** argv, TOptions& options) {
  CLI::App app{"Loads a plug-in, runs one data request and prints the committed instances.",
               "hvxhost"};
  auto formatter = std::make_shared<THelpFormatter>();
  formatter->column_width(24);
  app.formatter(formatter);
  app.footer(kFooter);
  app.set_help_flag("-h,--help", "show this help and exit");
  app.set_version_flag("--version", "hvxhost " HVX_VERSION, "print hvxhost's version and exit");
  CLI::Option* root =
      app.add_option("--root", options.root,
                     "resolve every path the plug-in uses inside DIR as chroot would (\"..\" "
                     "stops at DIR, link targets stay inside it); a convenience for tests and "
                     "demos, not a security boundary")
          ->option_text("DIR")
          ->check(CLI::ExistingDirectory);
  app.add_option("--plugin", options.plugin, "the plug-in (default: libeventlog.pi.so, see Files)")
      ->option_text("FILE");
  CLI::Option* schema =
      app.add_option("--schema", options.schema,
                     "the classes and their keys (default: eventlog.schema.json, see Files)")
          ->option_text("FILE")
          ->check(CLI::ExistingFile);
  CLI::Option* format =
      app.add_option("--format", options.format,
                     "mof (default), json (JSON Lines) or table (one per class; cut to the "
                     "terminal's width on a terminal)")
          ->option_text("FORMAT")
          ->check(CLI::IsMember({"mof", "json", "table"}));
  app.add_option("--log-level", options.logLevel,
                 "most detailed messages shown: error, warning (default), status, debug, verbose")
      ->option_text("LEVEL")
      ->check(CLI::IsMember({"error", "warning", "status", "debug", "verbose"}));
  app.add_option("--read-limit", options.readLimit,
                 "most bytes of one file's text or one command's output (default: half the "
                 "physical memory)")
      ->option_text("BYTES")
      ->check(Positive(true));
  app.add_option("--spawn-timeout", options.spawnTimeout,
                 "seconds a command may run before it is killed (default 300)")
      ->option_text("S")
      ->check(Positive(false));
  CLI::Option* info =
      app.add_flag("--info", options.info, "print the plug-in's name, versions and type");
  CLI::Option* classes =
      app.add_option("CLASS", options.classes, "classes to request, in order")->option_text("...");
  info->excludes(root)->excludes(schema)->excludes(format)->excludes(classes);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::string help = app.help();
    std::fwrite(help.data(), 1, help.size(), stdout);
    return kExitOk;
  } catch (const CLI::CallForVersion& version) {
    std::printf("%s\n", version.what());
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    std::string message = error.what();
    for (char& c : message) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    PrintUsageError(message);
    return kExitUsage;
  }
  return -1;
}

class TPluginLibrary {
 public:
  ~TPluginLibrary() { Close(); }
  void Close() {
    if (m_handle != nullptr) ::dlclose(m_handle);
    m_handle = nullptr;
  }
  bool Open(const std::string& path) {
    // A name without a slash is a file in the current directory, not a library to search.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    m_handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
      const char* error = ::dlerror();
      m_error = error != nullptr ? error : "unknown error";
    }
    return m_handle != nullptr;
  }
  const std::string& Error() const { return m_error; }

 private:
  void* m_handle = nullptr;
  std::string m_error;
};

int Run(const TOptions& options) {
  const int level = hvxhost::LogLevelFromName(options.logLevel);
  SetCoreLogSink([level](int severity, const std::string& message) {
    if (!hvxhost::ShowLogMessage(severity, level)) return;
    std::string line = hvxhost::FormatLogLine(severity, message);
    std::fwrite(line.data(), 1, line.size(), stderr);
  });

  // The schema is read before the plug-in is loaded: a request it cannot serve never starts.
  // An identity query needs no repository.
  TSchema schema;
  if (!options.info) {
    const std::string schemaPath = options.schema.empty() ? DefaultSchemaPath() : options.schema;
    try {
      schema = LoadSchemaFile(schemaPath);
    } catch (const THVXException& error) {
      PrintError(error.GetMessage());
      return kExitFailure;
    }
  }
  hvxhost::TRequest request;
  if (!options.info) {
    try {
      request = hvxhost::ResolveRequest(schema, options.classes);
    } catch (const std::invalid_argument& unknown) {
      PrintUsageError(std::string("CLASS: unknown class ") + unknown.what() +
                      ", which the schema file does not list");
      return kExitUsage;
    }
  }
  std::shared_ptr<TMemoryNamespace> data = CreateDataNamespace(schema);
  auto manager = std::make_shared<THostPluginManager>();
  SetPluginManager(manager);
  if (!options.root.empty()) SetFileRoot(options.root);
  SetReadLimit(options.readLimit);
  if (options.spawnTimeout > 0) {
    // At least a millisecond, so that a tiny limit is not taken for "the default".
    SetSpawnTimeout(
        std::max(std::chrono::milliseconds(1), std::chrono::milliseconds(static_cast<std::int64_t>(
                                                   std::min(options.spawnTimeout, 1e12) * 1000))));
  }

  const std::string pluginPath = options.plugin.empty() ? DefaultPluginPath() : options.plugin;
  TPluginLibrary library;
  if (!library.Open(pluginPath)) {
    PrintError("cannot load plug-in " + pluginPath + ": " + library.Error());
    return kExitFailure;
  }
  if (manager->GetPlugins().empty()) {
    PrintError("plug-in " + pluginPath + " did not register");
    return kExitFailure;
  }
  IPluginCallbacks* plugin = manager->GetPlugins().front();

  TOutput output;
  int status = kExitOk;
  // Runs one call into the plug-in; an exception that escapes it is the plug-in's failure,
  // reported, and the host goes on shutting the plug-in down in order.
  auto call = [&status](const char* stage, const auto& action) {
    try {
      action();
      return true;
    } catch (const std::exception& error) {
      PrintError(std::string("the plug-in failed in ") + stage + ": " + error.what());
    } catch (...) {
      PrintError(std::string("the plug-in failed in ") + stage + " with an unknown exception");
    }
    status = kExitFailure;
    return false;
  };

  if (options.info) {
    call("the identity calls", [&] {
      std::string& out = output.Buffer();
      out += "name: " + plugin->GetName() + "\n";
      out += "version: " + plugin->GetVersion() + "\n";
      out += "interface version: " + plugin->GetInterfaceVersion() + "\n";
      out += "type: " + std::to_string(plugin->GetType()) + "\n";
    });
  } else if (auto* query = dynamic_cast<IPluginBasicQueryCallbacks*>(plugin)) {
    // Only where Status messages are shown does the plug-in get its info handle: without it
    // the collectors stay silent.
    if (level >= ILogger::eStatus) {
      if (auto* sink = dynamic_cast<IPluginInfoHandleSink*>(plugin)) {
        sink->SetInfoHandle(manager->GetProvider());
      }
    }
    std::vector<std::shared_ptr<ICIMClass>> classes;
    classes.reserve(request.classes.size());
    for (const std::string& name : request.classes) {
      classes.push_back(data->GetClass(name, PropertyMap{}));
    }
    if (call("Init", [&] { plugin->Init(); })) {
      call("GetData", [&] {
        NQORHVX20::TPathCacheScope cache;
        query->GetData(data, classes);
      });
      call("DeInit", [&] { plugin->DeInit(); });
    }
  } else {
    PrintError("plug-in " + pluginPath + " answers no data requests");
    status = kExitFailure;
  }
  call("PrepareForUnload", [&] { plugin->PrepareForUnload(); });
  manager->ClearPlugins();
  library.Close();

  // Only the classes asked for are printed; the ones requested for their sake are not.
  const std::unordered_set<std::string> printed(request.printed.begin(), request.printed.end());
  const auto isPrinted = [&printed](const ICIMInstance& instance) {
    return printed.count(GetInstanceClassName(instance)) != 0;
  };
  if (options.format == "table") {
    std::vector<const ICIMInstance*> instances;
    for (const std::shared_ptr<ICIMInstance>& instance : data->GetAllCommitted()) {
      if (isPrinted(*instance)) instances.push_back(instance.get());
    }
    hvxhost::AppendTables(output.Buffer(), instances, OutputTerminalWidth());
  } else {
    const hvxhost::EFormat format =
        options.format == "json" ? hvxhost::EFormat::eJson : hvxhost::EFormat::eMof;
    const std::deque<std::shared_ptr<ICIMInstance>>& committed = data->GetAllCommitted();
    hvxhost::FormatInOrder(
        committed.size(), kFormatChunk, FormatThreads(),
        [&](std::size_t begin, std::size_t end, std::string& out) {
          for (std::size_t i = begin; i < end; ++i) {
            if (isPrinted(*committed[i])) hvxhost::AppendInstance(out, *committed[i], format);
          }
        },
        [&output](const std::string& text) { output.Write(text); });
  }
  output.Flush();
  if (!output.Ok()) {
    PrintError(std::string("cannot write the output: ") + std::strerror(output.Error()));
    status = kExitFailure;
  }
  gRepositoryAtExit = new std::shared_ptr<TMemoryNamespace>(std::move(data));
  return status;
}

// hvxhost runs one request and exits. Memory that the plug-in gives back on the way, a large
// log's text once its lines are cut above all, is kept by the allocator and handed out again
// for the instances that follow, instead of being returned to the system and taken anew, a
// page fault per page: in a million-record run that spared about a sixth of the time. The
// price, memory that is not returned before the exit, is none for a process of one request;
// the peak stays the same.
void KeepFreedMemoryForReuse() {
  ::mallopt(M_MMAP_MAX, 0);
  ::mallopt(M_TRIM_THRESHOLD, -1);
}

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemoryForReuse();
  TOptions options;
  int parsed = ParseCommandLine(argc, argv, options);
  if (parsed >= 0) return parsed;
  return Run(options);
}
