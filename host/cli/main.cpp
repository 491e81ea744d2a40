// hvxhost: loads one plug-in, runs one data request against an in-memory repository and
// prints every committed instance. See `hvxhost --help` for the contract.

#include <dlfcn.h>
#include <errno.h>
#include <malloc.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "hostcontrol.h"
#include "output.h"

using namespace NQORHVX20;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Output is handed to the system in chunks of about this size: a million instances print
// with a few hundred writes and without holding the whole text.
constexpr std::size_t kOutputChunk = std::size_t{1} << 20;

// The repository outlives Run on purpose: freeing a million instances one by one costs more
// than printing them, and the process ends right after. Reachable from here, it is no leak;
// volatile, so that the never-read store is not optimised away.
std::shared_ptr<TMemoryNamespace>* volatile gRepositoryAtExit = nullptr;

constexpr const char* kUsage = R"(
Usage:
  hvxhost [--root DIR] [--plugin FILE] [--schema FILE] [--format mof|json]
          [--log-level LEVEL] [CLASS ...]
  hvxhost --info [--plugin FILE]
)";

constexpr const char* kFooter =
    "The repository holds the classes of the schema file, with their keys. Without CLASS the\n"
    "request names the schema's classes in the order the file lists them. Instances go to\n"
    "standard output in commit order, log messages to standard error as \"LEVEL: message\".\n"
    "\n"
    "Environment:\n"
    "  HVX_EVENTLOG_MAX        record cap per log file, the newest records win (default 1024)\n"
    "\n"
    "Exit status:\n"
    "  0  the request ran (whatever it produced)\n"
    "  1  the schema cannot be read or is invalid, the plug-in cannot be loaded, did not\n"
    "     register, or failed outside its collectors\n"
    "  2  usage error\n"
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
  void FlushIfFull() {
    if (m_buffer.size() >= kOutputChunk) Flush();
  }
  void Flush() {
    const char* data = m_buffer.data();
    std::size_t left = m_buffer.size();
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
    m_buffer.clear();
  }
  bool Ok() const { return m_ok; }
  int Error() const { return m_error; }

 private:
  std::string m_buffer;
  bool m_ok = true;
  int m_error = 0;
};

void PrintError(const std::string& message) {
  std::string line = hvxhost::FormatLogLine(ILogger::eError, message);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The file `name` in ../lib beside the executable, found through /proc/self/exe so that it
// does not depend on the current directory or on how the program was started; the name alone
// (a file in the current directory) when the executable cannot be found.
std::string BesideExecutable(const std::string& name) {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return name;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      std::string exe(buffer.data(), static_cast<std::size_t>(length));
      std::string path = exe.substr(0, exe.rfind('/') + 1);
      path += "../lib/";
      path += name;
      return path;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The default plug-in and the schema file it ships, which lies beside it.
std::string DefaultPluginPath() { return BesideExecutable("libeventlog.pi.so"); }
std::string DefaultSchemaPath() { return BesideExecutable("eventlog.schema.json"); }

// The class object for a name that the data namespace does not hold: it answers its name and
// nothing else, so that the plug-in sees an unserved name as the host would pass it.
class TUnservedClass : public ICIMClass {
 public:
  TUnservedClass(std::string name, std::shared_ptr<ICIMNamespace> nameSpace)
      : m_name(std::move(name)), m_namespace(std::move(nameSpace)) {}

  const std::string& GetName(const PropertyMap&) const override { return m_name; }
  std::shared_ptr<ICIMNamespace> GetNamespace(const PropertyMap&) override { return m_namespace; }
  std::shared_ptr<ICIMInstance> CreateInstance(const PropertyMap&) override {
    throw THVXException("class " + m_name + " is not in namespace " + m_namespace->GetName());
  }
  void EnumerateInstances(const TEnumerationCallback&, int, const PropertyMap&) override {}

 private:
  std::string m_name;
  std::shared_ptr<ICIMNamespace> m_namespace;
};

struct TOptions {
  std::string root;
  std::string plugin;
  std::string schema;
  std::string format = "mof";
  std::string logLevel = "warning";
  bool info = false;
  std::vector<std::string> classes;
};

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
  CLI::Option* root =
      app.add_option("--root", options.root, "resolve every path the plug-in uses below DIR")
          ->option_text("DIR")
          ->check(CLI::ExistingDirectory);
  app.add_option("--plugin", options.plugin,
                 "the plug-in (default ../lib/libeventlog.pi.so beside hvxhost)")
      ->option_text("FILE");
  CLI::Option* schema =
      app.add_option(
             "--schema", options.schema,
             "the classes and their keys (default ../lib/eventlog.schema.json beside hvxhost)")
          ->option_text("FILE")
          ->check(CLI::ExistingFile);
  CLI::Option* format =
      app.add_option("--format", options.format, "mof (default) or json (JSON Lines)")
          ->option_text("FORMAT")
          ->check(CLI::IsMember({"mof", "json"}));
  app.add_option("--log-level", options.logLevel,
                 "most detailed messages shown: error, warning (default), status, debug, verbose")
      ->option_text("LEVEL")
      ->check(CLI::IsMember({"error", "warning", "status", "debug", "verbose"}));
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
  } catch (const CLI::ParseError& error) {
    std::string message = error.what();
    for (char& c : message) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    std::fprintf(stderr, "hvxhost: %s (see hvxhost --help)\n", message.c_str());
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
  std::shared_ptr<TMemoryNamespace> data = CreateDataNamespace(schema);
  auto manager = std::make_shared<THostPluginManager>();
  SetPluginManager(manager);
  if (!options.root.empty()) SetFileRoot(options.root);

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
    // Only at the detailed levels does the plug-in get its info handle: without it the
    // collectors stay silent.
    if (level >= ILogger::eDebug) {
      if (auto* sink = dynamic_cast<IPluginInfoHandleSink*>(plugin)) {
        sink->SetInfoHandle(manager->GetProvider());
      }
    }
    std::vector<std::string> names = options.classes;
    if (names.empty()) {
      for (const TSchemaClass& cls : schema.classes) names.push_back(cls.name);
    }
    std::vector<std::shared_ptr<ICIMClass>> classes;
    classes.reserve(names.size());
    for (const std::string& name : names) {
      std::shared_ptr<ICIMClass> known;
      try {
        known = data->GetClass(name, PropertyMap{});
      } catch (const THVXException&) {
      }
      classes.push_back(known ? known : std::make_shared<TUnservedClass>(name, data));
    }
    if (call("Init", [&] { plugin->Init(); })) {
      call("GetData", [&] { query->GetData(data, classes); });
      call("DeInit", [&] { plugin->DeInit(); });
    }
  } else {
    PrintError("plug-in " + pluginPath + " answers no data requests");
    status = kExitFailure;
  }
  call("PrepareForUnload", [&] { plugin->PrepareForUnload(); });
  manager->ClearPlugins();
  library.Close();

  for (const std::shared_ptr<ICIMInstance>& instance : data->GetAllCommitted()) {
    hvxhost::AppendInstance(
        output.Buffer(), *instance,
        options.format == "json" ? hvxhost::EFormat::eJson : hvxhost::EFormat::eMof);
    output.FlushIfFull();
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
