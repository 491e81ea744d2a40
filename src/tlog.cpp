// TLog: the collector base. It keeps plain pointers to the requested class and the info
// handle, turns property maps into instances of its class and logs through the host's core
// logger only while it has an info handle.
#include "tlog.h"

using NQORHVX20::ICIMClass;
using NQORHVX20::ICIMInstance;
using NQORHVX20::ILogger;
using NQORHVX20::TAddToVectorCallback;
using NQORHVX20::TCIMReference;
using NQORHVX20::TEnumerationCallback;
using NQORHVX20::TPluginManagerProvider;
using NQORHVX20::TRootObject;

TLog::TLog() = default;

// The collector takes no share of the class: whoever creates it keeps the class alive.
TLog::TLog(std::shared_ptr<ICIMClass> cimClass) : m_class(cimClass.get()) {}

TLog::TLog(std::shared_ptr<ICIMClass> cimClass, TPluginManagerProvider* provider)
    : m_class(cimClass.get()), m_infoHandle(provider) {}

TLog::~TLog() = default;

ICIMClass* TLog::GetCIMClass() { return m_class; }

bool TLog::GetCIMInstances() {
  ICIMClass* cimClass = GetCIMClass();
  // The class pointer stems from a shared handle, so an empty one is reported like the
  // handle itself would be; a collector without a class has nothing to collect.
  if (!HVX_HANDLE_OK(cimClass)) return false;
  const std::string className = cimClass->GetName(PropertyMap());
  return GetCIMInstances(className);
}

std::shared_ptr<ICIMInstance> TLog::GenerateCIMInstance(PropertyMap properties,
                                                        std::string className) {
  // Null values are set too: the map decides what the instance holds.
  return GenerateInstance(
      className,
      [](void* context, ICIMInstance& instance) {
        for (auto& entry : *static_cast<PropertyMap*>(context)) {
          instance.SetPropertyValue(entry.first, std::move(entry.second), PropertyMap());
        }
      },
      &properties);
}

std::shared_ptr<ICIMInstance> TLog::GenerateInstance(const std::string& className,
                                                     TPropertySetter setProperties, void* context) {
  // The message is built only when it can be written: this runs once per instance. Its text
  // is fixed, the name of the operation included.
  if (GetInfoHandle() != nullptr) {
    WriteVerbose("TLog::generateCIMInstance - Generating CIM instance for class " + className +
                 ".");
  }
  ICIMClass* cimClass = GetCIMClass();
  if (!HVX_HANDLE_OK(cimClass)) return nullptr;

  // Always an instance of the collector's own class, whatever className says.
  std::shared_ptr<ICIMInstance> instance = cimClass->CreateInstance(PropertyMap());
  if (!HVX_HANDLE_OK(instance)) return instance;

  setProperties(context, *instance);

  // Only an instance that was asked for under the class's exact name becomes part of the
  // answer; any other is filled but left uncommitted.
  // The class outlives the call, so its name is compared where it is kept.
  const std::string& ownName = cimClass->GetName(PropertyMap());
  if (ownName == className) instance->Commit(PropertyMap());
  return instance;
}

bool TLog::IsDuplicateInstance(ICIMInstance* instance) {
  std::shared_ptr<ICIMClass> cimClass = instance->GetClass(PropertyMap());
  if (!HVX_HANDLE_OK(cimClass)) return false;
  const TCIMReference reference = instance->GetReference(PropertyMap());

  std::vector<std::shared_ptr<ICIMInstance>> held;
  TAddToVectorCallback<ICIMInstance> collect(held);
  cimClass->EnumerateInstances(TEnumerationCallback(collect), 0, PropertyMap());

  for (const auto& other : held) {
    if (!HVX_HANDLE_OK(other)) continue;
    if (other->GetReference(PropertyMap()) == reference) return true;
  }
  return false;
}

void TLog::Write(const std::string& message, ILogger::EHVXLogSeverity severity) const {
  // The info handle is only the on/off switch of the collector's logging; it is never used.
  if (m_infoHandle == nullptr) return;
  if (message.empty()) return;
  TRootObject::GetCoreLogger()->Log(severity, message);
}

void TLog::WriteError(const std::string& message) const { Write(message, ILogger::eError); }

void TLog::WriteWarning(const std::string& message) const { Write(message, ILogger::eWarning); }

void TLog::WriteStatus(const std::string& message) const { Write(message, ILogger::eStatus); }

void TLog::WriteDebug(const std::string& message) const { Write(message, ILogger::eDebug); }

void TLog::WriteVerbose(const std::string& message) const { Write(message, ILogger::eVerbose); }
