// Host-side controls that plug-ins never see: the schema reader and the in-memory repository,
// the file-access root, the root object's plug-in manager, the logger's sink, the assertion
// count and the host-call observer used by the test kit. All of it is libhvxcore's but for
// THostPluginManager, which libplugin.nsp.so defines.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

namespace NQORHVX20 {

// ---- Repository -------------------------------------------------------------------------

// An in-memory namespace. Classes are registered with their key properties; each class keeps
// its committed instances in commit order. Two committed instances with equal paths are both
// kept.
class HVX_API TMemoryNamespace : public ICIMNamespace {
 public:
  explicit TMemoryNamespace(std::string name);
  ~TMemoryNamespace() override;

  // Adds (or replaces) a class with its key property names.
  std::shared_ptr<ICIMClass> AddClass(const std::string& className,
                                      const std::vector<std::string>& keyProperties);

  std::shared_ptr<ICIMClass> GetClass(const std::string& name, const PropertyMap& options) override;
  const std::string& GetName() const override;

  // Committed instances of one class in commit order (empty for an unknown class).
  std::vector<std::shared_ptr<ICIMInstance>> GetCommitted(const std::string& className) const;
  // Every committed instance of every class, in commit order across classes; valid while the
  // namespace lives, and handed out without a copy (the output walks millions of them).
  const std::deque<std::shared_ptr<ICIMInstance>>& GetAllCommitted() const;

  struct TImpl;

 private:
  std::shared_ptr<TImpl> m_impl;
};

// ---- Schema ------------------------------------------------------------------------------

// The classes that a plug-in serves, as its schema file lists them:
//   {"classes":[{"name":"C","keys":["K",...],"references":[{"property":"P","class":"D"},...]},
//               ...]}
// "references" is optional (an association has it); members the host does not know are
// ignored.
struct TSchemaReference {
  std::string property;     // the association's property that holds the reference
  std::string targetClass;  // the class of the instance it points to; one of the schema's
};
struct TSchemaClass {
  std::string name;
  std::vector<std::string> keys;  // key property names, in file order
  std::vector<TSchemaReference> references;
};
struct TSchema {
  std::vector<TSchemaClass> classes;  // in file order; names are unique
};

// Reads a schema from its JSON text. Throws THVXException, its message starting with
// `origin` (a file name, or a description of the text), on invalid JSON and on any departure
// from the shape above: no "classes" array, a class that is not an object or has no non-empty
// string "name", "keys" that are not an array of non-empty strings, a malformed reference or
// one naming a class the schema does not list, two classes of one name.
HVX_API TSchema ParseSchema(const std::string& text, const std::string& origin = "schema");
// Reads the schema file at `path` (not below the file-access root: the file belongs to the
// host's installation). Throws THVXException naming the file when it cannot be read or is
// invalid.
HVX_API TSchema LoadSchemaFile(const std::string& path);

// The data namespace "root/cimv2" with the schema's classes and their keys. Makes no observed
// host call.
HVX_API std::shared_ptr<TMemoryNamespace> CreateDataNamespace(const TSchema& schema);

// One property of an instance made by TMemoryNamespace: its name, which the instance's class
// keeps once for all its instances, and its value.
using TInstanceProperty = std::pair<const std::string&, TCIMValue>;

// The properties of an instance made by TMemoryNamespace, in the order they were first set
// (setting a property again replaces its value in place). A view of the instance's own
// storage: valid while the instance lives and no property is set.
class TInstanceProperties {
 public:
  TInstanceProperties(const TInstanceProperty* first, std::size_t count)
      : m_first(first), m_count(count) {}
  const TInstanceProperty* begin() const { return m_first; }
  const TInstanceProperty* end() const { return m_first + m_count; }
  std::size_t size() const { return m_count; }
  bool empty() const { return m_count == 0; }
  const TInstanceProperty& operator[](std::size_t index) const { return m_first[index]; }
  const TInstanceProperty& front() const { return m_first[0]; }
  const TInstanceProperty& back() const { return m_first[m_count - 1]; }

 private:
  const TInstanceProperty* m_first;
  std::size_t m_count;
};
HVX_API TInstanceProperties GetInstanceProperties(const ICIMInstance& instance);
HVX_API const std::string& GetInstanceClassName(const ICIMInstance& instance);

// ---- File access -------------------------------------------------------------------------

// The directory below which TOSSpecific resolves every path (default "/"). An empty root is
// "/"; a relative one is fixed against the current directory when it is set; trailing slashes
// are dropped. Throws THVXException when the current directory cannot be found.
// The root directory itself is opened at the first path resolved after it is set, and paths
// resolve against that directory until the root is set again.
HVX_API void SetFileRoot(std::string root);
HVX_API const std::string& GetFileRoot();

// Whether a path may be resolved by the kernel in one call where that gives the answer of the
// walk one component at a time (on by default, and off by itself where the kernel lacks the
// call); off, every path is walked. Tests hold the two ways to the same answers.
HVX_API void SetKernelPathResolution(bool enabled);
HVX_API bool GetKernelPathResolution();

// The most bytes that one file's text (CaptureFile) and one command's output (SpawnProcess)
// may come to; past it the operation raises THVXException with the figures. The default is
// half the machine's physical memory; 0 restores it.
HVX_API void SetReadLimit(std::size_t bytes);
HVX_API std::size_t GetReadLimit();
HVX_API std::size_t DefaultReadLimit();

// How long a command may run before its process group is killed and SpawnProcess raises
// THVXException. Once the command has exited, its output is read for at most
// kSpawnDrainTime more, whatever this limit is. A duration of zero or less restores the
// default.
inline constexpr std::chrono::milliseconds kDefaultSpawnTimeout{300'000};
inline constexpr std::chrono::milliseconds kSpawnDrainTime{5'000};
HVX_API void SetSpawnTimeout(std::chrono::milliseconds timeout);
HVX_API std::chrono::milliseconds GetSpawnTimeout();

// While one lives on a thread, TOSSpecific on that thread keeps the directory that the
// kernel resolved last for it (a path walked one component at a time keeps none): a path
// spelled with the same directory (the same text, the same root) is looked up in it without
// resolving the directory again, so that a request that reads thousands of files of one
// directory resolves that directory about once, not once or twice per file. The directory
// stays the one found first until another is asked for or the last scope on the thread ends,
// so a scope must be short: hvxhost holds one for its data request. Scopes may nest.
class HVX_API TPathCacheScope {
 public:
  TPathCacheScope();
  ~TPathCacheScope();
  TPathCacheScope(const TPathCacheScope&) = delete;
  TPathCacheScope& operator=(const TPathCacheScope&) = delete;
};

// ---- Root object and plug-in manager ------------------------------------------------------

// Installs the namespace that TRootObject::GetPluginManager returns (empty: none).
HVX_API void SetPluginManager(std::shared_ptr<ICIMNamespace> manager);

// The plug-in manager as the host creates it: what the plug-ins see is the
// TPluginManagerNamespace it derives from; the registrations and the info handle are read
// here.
class HVX_API THostPluginManager : public TPluginManagerNamespace {
 public:
  THostPluginManager();
  ~THostPluginManager() override;

  // Every registration since construction or ClearPlugins, in order.
  const std::vector<IPluginCallbacks*>& GetPlugins() const { return m_plugins; }
  void ClearPlugins() { m_plugins.clear(); }
  // The info handle for plug-ins; lives as long as the manager.
  TPluginManagerProvider* GetProvider() const { return m_provider.get(); }
};

// ---- Logger -------------------------------------------------------------------------------

// Receives every message of the core logger. Without a sink, messages are dropped.
using TLogSink = std::function<void(int severity, const std::string& message)>;
HVX_API void SetCoreLogSink(TLogSink sink);

// ---- Assertion handler --------------------------------------------------------------------

HVX_API std::size_t GetAssertionCount();
HVX_API void ResetAssertionCount();

// ---- Host-call observer -------------------------------------------------------------------

enum class EHookAction { eProceed, eReturnEmpty };

// Called at the entry of every host operation that a plug-in can call (object model,
// TCIMDateTime::Set, TOSSpecific, root object, plug-in manager; not the logger) with the
// operation's name, e.g. "TOSSpecific::CaptureFile", and its main argument (a path, command,
// class or property name; "" when there is none). It may throw THVXException to inject a
// failure, or return eReturnEmpty to make an operation that returns a handle return an empty
// one (other operations treat it as eProceed).
using THostCallObserver =
    std::function<EHookAction(const char* operation, const std::string& argument)>;
HVX_API void SetHostCallObserver(THostCallObserver observer);

// Used inside the host libraries at the entry of each observed operation.
HVX_API EHookAction NotifyHostCall(const char* operation, const std::string& argument);

}  // namespace NQORHVX20
