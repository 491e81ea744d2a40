// Plug-in interfaces and the plug-in manager.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/cimobjects.h"
#include "host/hvxexport.h"

namespace NQORHVX20 {

// Opaque to plug-ins: a pointer to one travels as the collectors' info handle.
class TPluginManagerProvider;

// Slot order: destructor, deleting destructor, GetType, GetName, GetVersion,
// GetInterfaceVersion, PrepareForUnload, Init, DeInit.
class HVX_API IPluginCallbacks {
 public:
  virtual ~IPluginCallbacks();
  virtual int GetType() = 0;
  virtual std::string GetName() = 0;
  virtual std::string GetVersion() = 0;
  virtual std::string GetInterfaceVersion() = 0;
  virtual void PrepareForUnload() = 0;
  virtual void Init() = 0;
  virtual void DeInit() = 0;
};

// Slot order: destructor, deleting destructor, GetData.
class HVX_API IPluginBasicQueryCallbacks {
 public:
  virtual ~IPluginBasicQueryCallbacks();
  virtual void GetData(std::shared_ptr<ICIMNamespace> nameSpace,
                       std::vector<std::shared_ptr<ICIMClass>>& classes) = 0;
};

// How the host hands a plug-in its info handle: a plug-in that wants one implements this
// interface as a further base, after the two above, and the host calls SetInfoHandle after
// registration. Keeping it a separate interface leaves the slot orders of the other two alone.
class HVX_API IPluginInfoHandleSink {
 public:
  virtual ~IPluginInfoHandleSink();
  virtual void SetInfoHandle(TPluginManagerProvider* provider) = 0;
};

// The namespace through which plug-ins register; TRootObject::GetPluginManager returns it.
class HVX_API TPluginManagerNamespace : public ICIMNamespace {
 public:
  TPluginManagerNamespace();
  ~TPluginManagerNamespace() override;

  // The host keeps the pointer and later calls the plug-in's operations.
  void RegisterPlugin(IPluginCallbacks* plugin);

  // ICIMNamespace: the manager holds no CIM classes; GetClass throws THVXException.
  std::shared_ptr<ICIMClass> GetClass(const std::string& name, const PropertyMap& options) override;
  const std::string& GetName() const override;

 protected:
  // Read by the host's own manager, which derives from this class.
  std::vector<IPluginCallbacks*> m_plugins;
  // The info handle that the host hands to plug-ins.
  std::unique_ptr<TPluginManagerProvider> m_provider;

 private:
  std::string m_name;
};

}  // namespace NQORHVX20
