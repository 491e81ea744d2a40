// TPluginLibrary: the real plug-in loaded with dlopen, as a host loads it.
#include <dlfcn.h>

#include <stdexcept>

#include "hostkit.h"
#include "kitinternal.h"

namespace hvxkit {

using namespace NQORHVX20;

// Loads the plug-in and picks out the object that its initialiser registered with the active
// manager; the other methods reach the plug-in through that pointer. Once PrepareForUnload has
// run, Plugin() and Query() give null, so GiveInfoHandle and GetData throw.
TPluginLibrary::TPluginLibrary(const std::string& path) {
  const auto manager = ActivePluginManager();
  const std::size_t before = manager ? manager->GetPlugins().size() : 0;
  m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_handle) {
    const char* error = dlerror();
    m_error = error ? error : "dlopen failed";
    return;
  }
  // With two plug-ins present before the load, the new one is at index 2. If the library was
  // already loaded, dlopen runs no initialiser again and m_plugin stays null.
  if (manager && manager->GetPlugins().size() > before) m_plugin = manager->GetPlugins()[before];
}

TPluginLibrary::~TPluginLibrary() {
  // Has to come before dlclose, which may unmap the plug-in's code.
  if (m_plugin && !m_unloaded) PrepareForUnload();
  if (m_handle) dlclose(m_handle);
}

bool TPluginLibrary::Loaded() const { return m_handle != nullptr; }
const std::string& TPluginLibrary::Error() const { return m_error; }
IPluginCallbacks* TPluginLibrary::Plugin() const { return m_unloaded ? nullptr : m_plugin; }

IPluginBasicQueryCallbacks* TPluginLibrary::Query() const {
  return dynamic_cast<IPluginBasicQueryCallbacks*>(Plugin());
}

void* TPluginLibrary::Symbol(const char* name) const {
  return m_handle ? dlsym(m_handle, name) : nullptr;
}

void TPluginLibrary::GiveInfoHandle(TPluginManagerProvider* provider) {
  auto* sink = dynamic_cast<IPluginInfoHandleSink*>(Plugin());
  if (!sink) throw std::logic_error("the plug-in takes no info handle");
  sink->SetInfoHandle(provider);
}

void TPluginLibrary::GetData(const THostKit& kit, const std::vector<std::string>& classNames) {
  IPluginBasicQueryCallbacks* query = Query();
  if (!query) throw std::logic_error("no plug-in with a query view is loaded");
  // Names the kit's namespace does not serve get a class of their own outside it, so that the
  // plug-in sees a class it does not know.
  auto outside = std::make_shared<TMemoryNamespace>("root/cimv2");
  std::vector<std::shared_ptr<ICIMClass>> classes;
  {
    // The suspension ends with this block, so the calls the plug-in makes in the query below are
    // recorded and faulted.
    TKitSuspension quiet;
    for (const std::string& name : classNames) {
      try {
        classes.push_back(kit.Namespace()->GetClass(name, PropertyMap()));
      } catch (const THVXException&) {
        classes.push_back(outside->AddClass(name, {}));
      }
    }
  }
  query->GetData(kit.Namespace(), classes);
}

void TPluginLibrary::PrepareForUnload() {
  if (!m_plugin || m_unloaded) return;
  // Set before the call, so that a throw from the plug-in does not lead the destructor to call it
  // a second time.
  m_unloaded = true;
  m_plugin->PrepareForUnload();
}

}  // namespace hvxkit
