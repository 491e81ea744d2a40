// A minimal plug-in that uses only the installed host headers: it registers itself when the
// library is loaded and answers a request for the message log class with one instance.
#include <host/host.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace NQORHVX20;

const char kMessageLogClass[] = "QORXA_LinuxMessageLog";

class TConsumerPlugin : public IPluginCallbacks, public IPluginBasicQueryCallbacks {
 public:
  int GetType() override { return 0; }
  std::string GetName() override { return "Consumer Plug-in"; }
  std::string GetVersion() override { return "0.1"; }
  std::string GetInterfaceVersion() override { return "1.0"; }
  void PrepareForUnload() override { delete this; }
  void Init() override {}
  void DeInit() override {}

  void GetData(std::shared_ptr<ICIMNamespace> /*nameSpace*/,
               std::vector<std::shared_ptr<ICIMClass>>& classes) override {
    for (const std::shared_ptr<ICIMClass>& cimClass : classes) {
      if (!HVX_HANDLE_OK(cimClass) || cimClass->GetName(PropertyMap()) != kMessageLogClass) {
        continue;
      }
      TCIMDateTime changed;
      changed.Set(2024, 1, 5, 14, 3, 27, 0, 60);
      std::shared_ptr<ICIMInstance> instance = cimClass->CreateInstance(PropertyMap());
      instance->SetPropertyValue("CreationClassName", TCIMValue(kMessageLogClass), PropertyMap());
      instance->SetPropertyValue("Name", TCIMValue("consumer"), PropertyMap());
      instance->SetPropertyValue("TimeOfLastChange", TCIMValue(changed), PropertyMap());
      instance->Commit(PropertyMap());
    }
  }
};

// Registration is the whole handshake: the host keeps the object and frees it through
// PrepareForUnload. Without a plug-in manager nothing is created.
struct TConsumerLoader {
  TConsumerLoader() {
    auto manager =
        std::dynamic_pointer_cast<TPluginManagerNamespace>(TRootObject::GetPluginManager());
    if (manager) manager->RegisterPlugin(new TConsumerPlugin());
  }
};

const TConsumerLoader gLoader;

}  // namespace
