// The plug-in object: registers itself with the host's plug-in manager when the library is
// loaded, tells its identity, and answers data requests by running one collector per served
// class.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

class TLog;

namespace NQORHVX20 {

// Exported for the host, 0 at load; the plug-in itself neither reads nor writes it.
HVX_API extern int gStarted;

// Bases in this order: IPluginCallbacks first (so the object and that view share an address),
// IPluginBasicQueryCallbacks second, and the host's info-handle setter last.
class TEventLogCallbacks : public IPluginCallbacks,
                           public IPluginBasicQueryCallbacks,
                           public IPluginInfoHandleSink {
 public:
  TEventLogCallbacks();
  ~TEventLogCallbacks() override;

  int GetType() override;
  std::string GetName() override;
  std::string GetVersion() override;
  std::string GetInterfaceVersion() override;
  void PrepareForUnload() override;
  void Init() override;
  void DeInit() override;

  void GetData(std::shared_ptr<ICIMNamespace> nameSpace,
               std::vector<std::shared_ptr<ICIMClass>>& classes) override;

  void SetInfoHandle(TPluginManagerProvider* provider) override;

  // Runs one collector and logs the outcome; contains every exception it raises.
  void RetrieveDataForClass(TLog* collector);

 private:
  TPluginManagerProvider* m_infoHandle = nullptr;
};

}  // namespace NQORHVX20
