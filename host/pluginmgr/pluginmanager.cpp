// The plug-in manager namespace, where plug-ins register from their load-time initialiser, and
// the host's view of it.
#include <utility>

#include "host/hvxexception.h"
#include "host/plugin.h"
#include "hostcontrol.h"

namespace NQORHVX20 {

// The info handle that the host gives to plug-ins. Plug-ins never look inside; the host can
// find its way back to the manager through it.
class TPluginManagerProvider {
 public:
  explicit TPluginManagerProvider(TPluginManagerNamespace* manager) : m_manager(manager) {}
  TPluginManagerNamespace* Manager() const { return m_manager; }

 private:
  TPluginManagerNamespace* m_manager;
};

TPluginManagerNamespace::TPluginManagerNamespace()
    : m_provider(std::make_unique<TPluginManagerProvider>(this)), m_name("root/plugins") {}

TPluginManagerNamespace::~TPluginManagerNamespace() = default;

void TPluginManagerNamespace::RegisterPlugin(IPluginCallbacks* plugin) {
  NotifyHostCall("TPluginManagerNamespace::RegisterPlugin", std::string());
  m_plugins.push_back(plugin);
}

std::shared_ptr<ICIMClass> TPluginManagerNamespace::GetClass(const std::string& name,
                                                             const PropertyMap& /*options*/) {
  if (NotifyHostCall("ICIMNamespace::GetClass", name) == EHookAction::eReturnEmpty) return nullptr;
  throw THVXException("ICIMNamespace::GetClass - namespace " + m_name + " has no class " + name);
}

const std::string& TPluginManagerNamespace::GetName() const {
  NotifyHostCall("ICIMNamespace::GetName", m_name);
  return m_name;
}

THostPluginManager::THostPluginManager() = default;

THostPluginManager::~THostPluginManager() = default;

}  // namespace NQORHVX20
