// The host test kit: a fresh host for each test, with log capture, a record of the host calls
// that the plug-in makes (and of where its dispatcher takes up each class), fault injection,
// empty-handle counting, temporary file trees, the real plug-in loaded with dlopen, and hvxhost
// run as a child process.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "hostcontrol.h"

namespace hvxkit {

// Paths of the built artefacts, fixed at configure time.
std::string PluginPath();  // libeventlog.pi.so
std::string SchemaPath();  // eventlog.schema.json, the schema file the plug-in ships
std::string HostBinary();  // hvxhost
std::string SourceDir();   // the project's source tree (for tests/data)

struct TLogEntry {
  int severity;
  std::string message;
};

struct THostCall {
  std::string operation;  // e.g. "TOSSpecific::CaptureFile", or kDispatchMarker
  std::string argument;   // e.g. the path
};

// The operation of the marker that CallRecord() holds where the plug-in's dispatcher took up a
// class (the moment it writes "TEventLogCallbacks::GetData - Received request for class NAME."
// at Debug, right after asking the class for its name); the marker's argument is NAME. A marker
// is no host call: Calls(), CountCalls and the call numbers of fault injection never see one.
inline constexpr char kDispatchMarker[] = "kit:dispatch";

// One per test. Installs a fresh data namespace "root/cimv2" with the classes of the plug-in's
// schema file (SchemaPath), a fresh plug-in manager as TRootObject's, root "/" and the default
// read limit and spawn timeout for file and process access, a log sink that captures, and the
// host-call observer; resets the assertion count. The destructor restores a neutral host (no
// sink, no observer, root "/", default limits, no plug-in manager).
class THostKit {
 public:
  THostKit();
  ~THostKit();
  THostKit(const THostKit&) = delete;
  THostKit& operator=(const THostKit&) = delete;

  // ---- Host objects
  std::shared_ptr<NQORHVX20::TMemoryNamespace> Namespace() const;
  std::shared_ptr<NQORHVX20::ICIMClass> Class(const std::string& name) const;
  std::vector<std::shared_ptr<NQORHVX20::ICIMInstance>> Committed(
      const std::string& className) const;
  std::shared_ptr<NQORHVX20::THostPluginManager> PluginManager() const;
  NQORHVX20::TPluginManagerProvider* Provider() const;  // a valid info handle
  // The properties of a committed instance as text (null values as ""), in set order.
  static std::vector<std::pair<std::string, std::string>> Properties(
      const NQORHVX20::ICIMInstance& instance);
  static std::string Property(const NQORHVX20::ICIMInstance& instance, const std::string& name);

  // ---- File access root
  void SetRoot(const std::string& dir);

  // ---- Logging
  const std::vector<TLogEntry>& Logs() const;
  std::vector<std::string> Messages() const;              // all, in order
  std::vector<std::string> Messages(int severity) const;  // of one severity, in order
  bool HasMessage(const std::string& text) const;         // exact text, any severity
  void ClearLogs();

  // ---- Recorded host calls (every observed call since construction or ClearCalls)
  const std::vector<THostCall>& Calls() const;
  // Calls() with a kDispatchMarker entry at each class dispatch, in the order they happened.
  const std::vector<THostCall>& CallRecord() const;
  std::size_t CountCalls(const std::string& operation) const;
  void ClearCalls();

  // ---- Fault injection. Rules are checked in the order added; a call is counted (1-based,
  // over all observed calls since construction or ClearCalls) before the rules are checked.
  // Throw THVXException(message) on calls of `operation` whose argument contains
  // `argumentPart` ("" matches all); `times` < 0 means every matching call.
  void FailCall(const std::string& operation, const std::string& argumentPart = "",
                const std::string& message = "injected failure", int times = -1);
  // Throw on the n-th observed call.
  void FailNthCall(std::size_t n, const std::string& message = "injected failure");
  // Throw on the n-th call and on every `every`-th call after it.
  void FailEveryNthCallFrom(std::size_t n, std::size_t every,
                            const std::string& message = "injected failure");
  // Make matching handle-returning calls return an empty handle.
  void ReturnEmpty(const std::string& operation, const std::string& argumentPart = "",
                   int times = -1);
  void ClearFaults();

  // ---- Empty-handle reports since construction
  std::size_t AssertionCount() const;

  struct TImpl;

 private:
  std::unique_ptr<TImpl> m_impl;
};

// The real libeventlog.pi.so, loaded with dlopen while a THostKit is alive. Loading runs the
// library's initialiser, which registers the plug-in with the kit's plug-in manager.
class TPluginLibrary {
 public:
  explicit TPluginLibrary(const std::string& path = PluginPath());
  // Calls PrepareForUnload (unless already done) and dlclose.
  ~TPluginLibrary();
  TPluginLibrary(const TPluginLibrary&) = delete;
  TPluginLibrary& operator=(const TPluginLibrary&) = delete;

  bool Loaded() const;
  const std::string& Error() const;                      // dlerror text when not loaded
  NQORHVX20::IPluginCallbacks* Plugin() const;           // the registered plug-in, or null
  NQORHVX20::IPluginBasicQueryCallbacks* Query() const;  // its query view, or null
  void* Symbol(const char* name) const;                  // dlsym

  // Gives the plug-in the kit's info handle (through IPluginInfoHandleSink).
  void GiveInfoHandle(NQORHVX20::TPluginManagerProvider* provider);
  // One data request for the named classes, in order, against the kit's namespace.
  void GetData(const THostKit& kit, const std::vector<std::string>& classNames);
  void PrepareForUnload();

 private:
  void* m_handle = nullptr;
  std::string m_error;
  NQORHVX20::IPluginCallbacks* m_plugin = nullptr;
  bool m_unloaded = false;
};

// A fresh temporary directory, removed with everything below it on destruction.
class TTempTree {
 public:
  TTempTree();
  ~TTempTree();
  TTempTree(const TTempTree&) = delete;
  TTempTree& operator=(const TTempTree&) = delete;

  const std::string& Path() const;
  std::string Abs(const std::string& relative) const;  // Path() + "/" + relative
  // Creates the parent directories as needed. Relative paths; a leading "/" is allowed.
  void Write(const std::string& relative, const std::string& content) const;
  void WriteGzip(const std::string& relative, const std::string& content) const;  // via gzip
  void MakeDir(const std::string& relative) const;
  void Symlink(const std::string& target, const std::string& relative) const;
  void MakeFifo(const std::string& relative) const;
  void Chmod(const std::string& relative, unsigned mode) const;

 private:
  std::string m_path;
};

struct TRunResult {
  int exitCode = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

// Runs a program with arguments (no shell), with the environment of this process plus
// `setEnv` (an empty value unsets the variable), closed standard input, and returns its exit
// status and whole output.
TRunResult Run(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& setEnv = {});
// Runs hvxhost with the arguments.
TRunResult RunHost(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& setEnv = {});

// Reads a file of tests/data (relative to it) as text.
std::string ReadTestData(const std::string& relative);

}  // namespace hvxkit
