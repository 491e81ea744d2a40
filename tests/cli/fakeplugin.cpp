// A stand-in plug-in for hvxhost's tests: it registers like the real one and makes every
// call that hvxhost should make visible on the core logger, so that the host's side of the
// contract (call order, class list, info handle, log filter, output) is checked on its own.
//
// Environment: HVX_FAKE_NO_REGISTER set: does not register. HVX_FAKE_THROW set: GetData
// throws after committing its instances.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "host/host.h"

namespace {

using namespace NQORHVX20;

// The severity is a plain number, so that GetData can also log one that lies outside the named
// severities, such as 100.
void Log(int severity, const std::string& message) {
  TRootObject::GetCoreLogger()->Log(static_cast<ILogger::EHVXLogSeverity>(severity), message);
}

class TFakePlugin : public IPluginCallbacks,
                    public IPluginBasicQueryCallbacks,
                    public IPluginInfoHandleSink {
 public:
  int GetType() override { return 7; }
  std::string GetName() override { return "Fake Collector"; }
  std::string GetVersion() override { return "2.5"; }
  std::string GetInterfaceVersion() override { return "1.0"; }
  void PrepareForUnload() override {
    Log(ILogger::eDebug, "fake: PrepareForUnload");
    // The instance comes from the new in TRegistration and frees itself here, so the message is
    // logged first and no member may be touched afterwards.
    delete this;
  }
  void Init() override { Log(ILogger::eDebug, "fake: Init"); }
  void DeInit() override { Log(ILogger::eDebug, "fake: DeInit"); }
  void SetInfoHandle(TPluginManagerProvider* provider) override { m_info = provider; }

  void GetData(std::shared_ptr<ICIMNamespace> nameSpace,
               std::vector<std::shared_ptr<ICIMClass>>& classes) override {
    // 0 to 4 let each log level be told from the next. 100 is no level's own; the tests expect it
    // at every level, shown under its number.
    for (int severity : {0, 1, 2, 3, 4, 100}) {
      Log(severity, "fake: severity " + std::to_string(severity));
    }
    // What the tests look for is logged as an error, because that severity passes every log level.
    Log(ILogger::eError, std::string("fake: info handle ") + (m_info ? "set" : "unset"));
    std::string names;
    for (const auto& cls : classes) names += " " + cls->GetName(PropertyMap{});
    Log(ILogger::eError, "fake: namespace " + nameSpace->GetName() + ", classes" + names);
    const char* max = std::getenv("HVX_EVENTLOG_MAX");
    Log(ILogger::eError, std::string("fake: HVX_EVENTLOG_MAX=") + (max ? max : "(unset)"));

    for (const auto& cls : classes) {
      const std::string name = cls->GetName(PropertyMap{});
      if (name == "QORXA_LinuxMessageLog") {
        // The name holds what an output format must treat with care: quotes, a backslash and two
        // bytes that are not valid UTF-8. The caption is a null value, not an empty string.
        Commit(*cls, {{"CreationClassName", TCIMValue(name)},
                      {"Name", TCIMValue("/var/log/a \"quoted\" \\ \xff\xfe bytes")},
                      {"Caption", TCIMValue()}});
      } else if (name == "QORXA_LinuxEventLogRecord") {
        TCIMDateTime when;
        // The last argument is the offset from UTC in minutes, so this prints as
        // 20240105140327.000000-300.
        when.Set(2024, 1, 5, 14, 3, 27, 0, -300);
        Commit(*cls, {{"RecordID", TCIMValue("1")}, {"TimeWritten", TCIMValue(when)}});
        Commit(*cls, {{"RecordID", TCIMValue("2")}, {"TimeWritten", TCIMValue(when)}});
      }
    }
    if (std::getenv("HVX_FAKE_THROW")) throw std::runtime_error("fake failure");
  }

 private:
  // Takes a vector of pairs rather than a PropertyMap, so the properties are set in the order
  // written; the tests expect them printed in that order.
  static void Commit(ICIMClass& cls,
                     const std::vector<std::pair<std::string, TCIMValue>>& properties) {
    std::shared_ptr<ICIMInstance> instance = cls.CreateInstance(PropertyMap{});
    for (const auto& [name, value] : properties) {
      instance->SetPropertyValue(name, value, PropertyMap{});
    }
    instance->Commit(PropertyMap{});
  }

  TPluginManagerProvider* m_info = nullptr;
};

// The constructor of the global below runs while the library is being loaded, so the plug-in is
// registered, or with HVX_FAKE_NO_REGISTER left out, before the load returns to the host.
struct TRegistration {
  TRegistration() {
    if (std::getenv("HVX_FAKE_NO_REGISTER")) return;
    auto manager =
        std::dynamic_pointer_cast<TPluginManagerNamespace>(TRootObject::GetPluginManager());
    if (manager) manager->RegisterPlugin(new TFakePlugin);
  }
} gRegistration;

}  // namespace
