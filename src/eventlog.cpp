// The plug-in object. Loading the library creates it and registers it with the host's plug-in
// manager; that registration is the whole handshake (the library exports no factory). The
// host later frees it through PrepareForUnload.
#include "eventlog.h"

#include <memory>

#include "schema/eventlogschema.h"
#include "teventlog.h"

namespace NQORHVX20 {

const char kPluginVersion[] = "1.0";
const char fdrPluginInterfaceVersion[] = "1.0";

int gStarted = 0;

namespace {

const char kPluginName[] = "Eventlog Collector";

bool IsServed(const std::string& className) {
  for (const eventlog_schema::sClass& served : eventlog_schema::kClasses) {
    if (className == served.name) return true;
  }
  return false;
}

void LogDebug(const std::string& message) {
  TRootObject::GetCoreLogger()->Log(ILogger::eDebug, message);
}

// Creates the one plug-in object, which registers itself. No pointer is kept: from here on the
// host's plug-in manager holds the object. Should the construction throw, the new-expression
// frees the allocation and the exception leaves the library's initialiser.
void TEventLogInit() { (void)new TEventLogCallbacks(); }

struct TEventLogLoader {
  TEventLogLoader() { TEventLogInit(); }
};

const TEventLogLoader gLoader;

}  // namespace

TEventLogCallbacks::TEventLogCallbacks() {
  std::shared_ptr<ICIMNamespace> root = TRootObject::GetPluginManager();
  std::shared_ptr<TPluginManagerNamespace> manager =
      std::dynamic_pointer_cast<TPluginManagerNamespace>(root);
  // An absent manager and one of another type look alike here: both leave the object
  // unregistered, allocated and never called.
  if (!HVX_HANDLE_OK(manager)) return;
  manager->RegisterPlugin(static_cast<IPluginCallbacks*>(this));
}

TEventLogCallbacks::~TEventLogCallbacks() = default;

int TEventLogCallbacks::GetType() { return 0; }

std::string TEventLogCallbacks::GetName() { return kPluginName; }

std::string TEventLogCallbacks::GetVersion() { return kPluginVersion; }

std::string TEventLogCallbacks::GetInterfaceVersion() { return fdrPluginInterfaceVersion; }

// Deletes through the second base, whose virtual destructor frees the whole object.
void TEventLogCallbacks::PrepareForUnload() {
  IPluginBasicQueryCallbacks* self = this;
  delete self;
}

void TEventLogCallbacks::Init() { LogDebug("TEventLogCallbacks::Init - Initializing the plugin."); }

void TEventLogCallbacks::DeInit() {
  LogDebug("TEventLogCallbacks::DeInit - De-initializing the plugin.");
}

void TEventLogCallbacks::SetInfoHandle(TPluginManagerProvider* provider) {
  m_infoHandle = provider;
}

// Handles the classes in list order, so that an association request placed after the message
// log and record requests finds their instances. Exceptions outside a collector's collection
// (class name, construction, logger) are not contained here.
void TEventLogCallbacks::GetData(std::shared_ptr<ICIMNamespace> /*nameSpace*/,
                                 std::vector<std::shared_ptr<ICIMClass>>& classes) {
  for (const std::shared_ptr<ICIMClass>& cimClass : classes) {
    if (!HVX_HANDLE_OK(cimClass)) continue;
    const std::string className = cimClass->GetName(PropertyMap());
    LogDebug("TEventLogCallbacks::GetData - Received request for class " + className + ".");
    if (!IsServed(className)) continue;
    std::unique_ptr<TEventLog> collector = std::make_unique<TEventLog>(cimClass, m_infoHandle);
    RetrieveDataForClass(collector.get());
  }
  LogDebug("TEventLogCallbacks::GetData - Normal exit from plugin.");
}

// One class's failure must not stop the others: whatever leaves the collection is caught and
// reported without its own text. The Debug texts are fixed, the operation's spelling in them
// included.
void TEventLogCallbacks::RetrieveDataForClass(TLog* collector) {
  bool created = false;
  try {
    created = collector->GetCIMInstances();
  } catch (...) {
    TRootObject::GetCoreLogger()->Log(ILogger::eError, "Eventlog threw unknown exception");
  }
  if (created) {
    LogDebug("TEventLogCallbacks::retrieveDataForClass - Data successfully retrieved.");
  } else {
    LogDebug(
        "TEventLogCallbacks::retrieveDataForClass - No instances of the requested class were "
        "created.");
  }
}

}  // namespace NQORHVX20
