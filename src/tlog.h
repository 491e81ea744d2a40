// TLog: the abstract base of the plug-in's collectors. It holds the requested class and the
// info handle (both non-owning), turns property maps into committed CIM instances, and logs at
// five severities, silently when it has no info handle.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "host/host.h"

using NQORHVX20::PropertyMap;

// Property maps in the order in which instances are to be created.
using TRecordList = std::vector<PropertyMap>;

class TLog {
 public:
  TLog();
  explicit TLog(std::shared_ptr<NQORHVX20::ICIMClass> cimClass);
  TLog(std::shared_ptr<NQORHVX20::ICIMClass> cimClass, NQORHVX20::TPluginManagerProvider* provider);

  // Virtual slots, in this order: GetCIMClass, destructor (complete and deleting),
  // GetCIMInstances(name), GetCIMInstances().
  virtual NQORHVX20::ICIMClass* GetCIMClass();
  virtual ~TLog();
  // Produces and commits the instances of the named class; true when any were created.
  virtual bool GetCIMInstances(std::string className) = 0;
  // Asks the collector's class for its name and calls GetCIMInstances(name).
  virtual bool GetCIMInstances();

  NQORHVX20::TPluginManagerProvider* GetInfoHandle() const { return m_infoHandle; }

  // Creates an instance of the collector's own class, sets every entry of the map in the
  // map's order, and commits it only when className equals the class's own name.
  std::shared_ptr<NQORHVX20::ICIMInstance> GenerateCIMInstance(PropertyMap properties,
                                                               std::string className);

  // The same, for properties that `setProperties(instance)` sets on the new instance itself,
  // each with a fresh empty options map and in ascending order of their names: the host sees
  // the calls that GenerateCIMInstance makes for the map of those properties, and no map is
  // built.
  template <class SetProperties>
  std::shared_ptr<NQORHVX20::ICIMInstance> GenerateCIMInstanceWith(SetProperties&& setProperties,
                                                                   const std::string& className) {
    return GenerateInstance(
        className,
        [](void* context, NQORHVX20::ICIMInstance& instance) {
          (*static_cast<std::remove_reference_t<SetProperties>*>(context))(instance);
        },
        &setProperties);
  }

  // True when the host already holds an instance of the given instance's class with an equal
  // reference; stops at the first one.
  bool IsDuplicateInstance(NQORHVX20::ICIMInstance* instance);

  // Nothing is written without an info handle or for an empty message.
  void Write(const std::string& message, NQORHVX20::ILogger::EHVXLogSeverity severity) const;
  void WriteError(const std::string& message) const;
  void WriteWarning(const std::string& message) const;
  void WriteStatus(const std::string& message) const;
  void WriteDebug(const std::string& message) const;
  void WriteVerbose(const std::string& message) const;

 private:
  using TPropertySetter = void (*)(void* context, NQORHVX20::ICIMInstance& instance);
  std::shared_ptr<NQORHVX20::ICIMInstance> GenerateInstance(const std::string& className,
                                                            TPropertySetter setProperties,
                                                            void* context);

  NQORHVX20::ICIMClass* m_class = nullptr;
  NQORHVX20::TPluginManagerProvider* m_infoHandle = nullptr;
};
