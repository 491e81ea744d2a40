// Process-wide services of libhvxcore: the core logger and its sink, the root object's
// plug-in manager, the assertion handler and the host-call observer.
//
// The state lives in heap objects that are never destroyed: a plug-in may still log or report
// from its own teardown while the process exits, after this library's static destructors
// would otherwise have run.
#include <atomic>
#include <string>
#include <utility>

#include "host/hvxassert.h"
#include "host/logger.h"
#include "host/rootobject.h"
#include "hostcall.h"
#include "hostcontrol.h"

namespace NQORHVX20 {

namespace {

const std::string kNoArgument;

TLogSink& Sink() {
  static TLogSink* sink = new TLogSink;
  return *sink;
}

std::shared_ptr<ICIMNamespace>& PluginManager() {
  static auto* manager = new std::shared_ptr<ICIMNamespace>;
  return *manager;
}

THostCallObserver& Observer() {
  static THostCallObserver* observer = new THostCallObserver;
  return *observer;
}

std::atomic<std::size_t> gAssertionCount{0};

// Forwards every message to the sink installed with SetCoreLogSink, or drops it.
class TCoreLogger final : public ILogger {
 public:
  void Log(EHVXLogSeverity severity, const std::string& message) override {
    TLogSink& sink = Sink();
    if (sink) sink(static_cast<int>(severity), message);
  }
};

}  // namespace

ILogger* TRootObject::GetCoreLogger() {
  static TCoreLogger* logger = new TCoreLogger;
  return logger;
}

std::shared_ptr<ICIMNamespace> TRootObject::GetPluginManager() {
  if (NotifyHostCall("TRootObject::GetPluginManager", kNoArgument) == EHookAction::eReturnEmpty)
    return nullptr;
  return PluginManager();
}

void SetPluginManager(std::shared_ptr<ICIMNamespace> manager) {
  PluginManager() = std::move(manager);
}

void SetCoreLogSink(TLogSink sink) { Sink() = std::move(sink); }

void HVXAssertionHandler(const char* expression, const char* file, int line) {
  ++gAssertionCount;
  std::string message = "assertion failed: ";
  message += expression ? expression : "";
  message += " at ";
  message += file ? file : "";
  message += ':';
  message += std::to_string(line);
  TRootObject::GetCoreLogger()->Log(ILogger::eError, message);
}

std::size_t GetAssertionCount() { return gAssertionCount.load(); }
void ResetAssertionCount() { gAssertionCount = 0; }

std::atomic<bool> gHostCallObserved{false};

void SetHostCallObserver(THostCallObserver observer) {
  gHostCallObserved.store(static_cast<bool>(observer), std::memory_order_relaxed);
  Observer() = std::move(observer);
}

EHookAction NotifyHostCall(const char* operation, const std::string& argument) {
  THostCallObserver& observer = Observer();
  if (!observer) return EHookAction::eProceed;
  return observer(operation, argument);
}

}  // namespace NQORHVX20
