// THostKit: a fresh host per test with log capture, call recording and fault injection.
#include "hostkit.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "kitinternal.h"

namespace hvxkit {

using namespace NQORHVX20;

// Puts a test's own namespace and plug-in manager into the process-wide host settings and routes
// two hooks, the core log sink and the host-call observer, into one TImpl. Log lines go to
// Capture; host calls go to Observe, which records a call first and then lets the rules decide
// whether it proceeds, returns empty or throws. gActiveKit points at the live kit's state, so that
// TKitSuspension and ActivePluginManager reach it without being handed a kit. The numbers that the
// nth rules compare come from the length of the call list, so clearing that list restarts them.
std::string PluginPath() { return HVX_PLUGIN_PATH; }
std::string SchemaPath() { return HVX_SCHEMA_FILE; }
std::string HostBinary() { return HVX_HOST_BINARY; }
std::string SourceDir() { return HVX_SOURCE_DIR; }

std::string ReadTestData(const std::string& relative) {
  const std::string path = SourceDir() + "/tests/data/" + relative;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open test data " + path);
  std::ostringstream text;
  // An empty file inserts nothing, which sets only the stream's fail bit; the result is still an
  // empty string, while a file that cannot be opened has thrown above.
  text << in.rdbuf();
  return text.str();
}

namespace {

// One fault-injection rule. A rule with `remaining` 0 is used up; below 0 it never is.
struct TRule {
  // The two matching kinds use `operation`, `argumentPart` and `remaining`. The two Nth kinds look
  // only at `nth` and `every`, so `remaining` never uses them up.
  enum class EKind { eFailMatching, eEmptyMatching, eFailNth, eFailEveryNth } kind;
  std::string operation;
  std::string argumentPart;
  std::string message;
  int remaining = -1;
  std::size_t nth = 0;
  std::size_t every = 0;
};

THostKit::TImpl* gActiveKit = nullptr;

// What the plug-in's dispatcher writes at Debug when it takes up a class, before the name.
const std::string_view kDispatchPrefix =
    "TEventLogCallbacks::GetData - Received request for class ";

// Read once: every kit serves the same classes, and the fault sweep makes thousands of kits.
const TSchema& KitSchema() {
  static const TSchema schema = LoadSchemaFile(SchemaPath());
  return schema;
}

}  // namespace

struct THostKit::TImpl {
  std::shared_ptr<TMemoryNamespace> nameSpace;
  std::shared_ptr<THostPluginManager> manager;
  std::vector<TLogEntry> logs;
  std::vector<THostCall> calls;
  std::vector<THostCall> record;  // the calls and the dispatch markers
  std::vector<TRule> rules;
  // Host calls the kit itself makes on the test's behalf are neither recorded nor faulted.
  int suspended = 0;

  EHookAction Observe(const char* operation, const std::string& argument);
  void Capture(int severity, const std::string& message);
};

EHookAction THostKit::TImpl::Observe(const char* operation, const std::string& argument) {
  // Leaving before the push keeps the kit's own calls from shifting the numbers that the nth rules
  // count by.
  if (suspended > 0) return EHookAction::eProceed;
  calls.push_back({operation, argument});
  record.push_back(calls.back());
  // The call is already in the list, so the first one has number 1.
  const std::size_t number = calls.size();
  for (TRule& rule : rules) {
    bool hit = false;
    switch (rule.kind) {
      case TRule::EKind::eFailMatching:
      case TRule::EKind::eEmptyMatching:
        // A rule added with `times` 2 hits while `remaining` is 2 and 1; the third matching call
        // finds 0 and passes. An empty `argumentPart` is found in any string.
        hit = rule.remaining != 0 && rule.operation == operation &&
              argument.find(rule.argumentPart) != std::string::npos;
        if (hit && rule.remaining > 0) --rule.remaining;
        break;
      case TRule::EKind::eFailNth:
        hit = number == rule.nth;
        break;
      case TRule::EKind::eFailEveryNth:
        // With nth 3 and every 2 this hits calls 3, 5 and 7. The first test keeps the unsigned
        // subtraction from wrapping, and an `every` of 0 hits only the nth call instead of
        // dividing by zero.
        hit = number >= rule.nth &&
              (rule.every == 0 ? number == rule.nth : (number - rule.nth) % rule.every == 0);
        break;
    }
    if (!hit) continue;
    // The first rule that hits ends the loop, so later rules do not see this call and keep their
    // `remaining`.
    if (rule.kind == TRule::EKind::eEmptyMatching) return EHookAction::eReturnEmpty;
    throw THVXException(rule.message);
  }
  return EHookAction::eProceed;
}

void THostKit::TImpl::Capture(int severity, const std::string& message) {
  logs.push_back({severity, message});
  const std::string_view text = message;
  // The strict size comparison guarantees a character after the prefix, so the length computed
  // below cannot wrap; if that character is just the period, the name is empty.
  if (severity == ILogger::eDebug && text.size() > kDispatchPrefix.size() &&
      text.substr(0, kDispatchPrefix.size()) == kDispatchPrefix && text.back() == '.') {
    const std::string_view name =
        text.substr(kDispatchPrefix.size(), text.size() - kDispatchPrefix.size() - 1);
    record.push_back({kDispatchMarker, std::string(name)});
  }
}

// A counter rather than a flag lets suspensions nest. The pointer is kept for the destructor, so
// the kit must outlive the suspension; with no kit alive both do nothing.
TKitSuspension::TKitSuspension() : m_kit(gActiveKit) {
  if (m_kit) ++m_kit->suspended;
}
TKitSuspension::~TKitSuspension() {
  if (m_kit) --m_kit->suspended;
}

std::shared_ptr<THostPluginManager> ActivePluginManager() {
  if (gActiveKit) return gActiveKit->manager;
  TKitSuspension quiet;
  // The cast gives null when no manager is set or it is of another type, so callers have to check.
  return std::dynamic_pointer_cast<THostPluginManager>(TRootObject::GetPluginManager());
}

THostKit::THostKit() : m_impl(std::make_unique<TImpl>()) {
  // Checked before any host setting is touched: the destructor does not run after a throw here,
  // and the live kit's settings stay as they are.
  if (gActiveKit) throw std::logic_error("only one THostKit may be alive at a time");
  // Made before the observer is installed, so that none of it is recorded or faulted.
  m_impl->nameSpace = CreateDataNamespace(KitSchema());
  m_impl->manager = std::make_shared<THostPluginManager>();
  SetPluginManager(m_impl->manager);
  SetFileRoot("/");
  SetReadLimit(0);
  SetSpawnTimeout(std::chrono::milliseconds(0));
  // The hooks hold this raw pointer, so they must be removed before m_impl is destroyed.
  TImpl* impl = m_impl.get();
  SetCoreLogSink(
      [impl](int severity, const std::string& message) { impl->Capture(severity, message); });
  SetHostCallObserver([impl](const char* operation, const std::string& argument) {
    return impl->Observe(operation, argument);
  });
  ResetAssertionCount();
  gActiveKit = impl;
}

THostKit::~THostKit() {
  // Both hooks go first, while the TImpl they point to still exists; m_impl is released only after
  // this body.
  SetHostCallObserver(nullptr);
  SetCoreLogSink(nullptr);
  SetFileRoot("/");
  SetReadLimit(0);
  SetSpawnTimeout(std::chrono::milliseconds(0));
  SetPluginManager(nullptr);
  gActiveKit = nullptr;
}

std::shared_ptr<TMemoryNamespace> THostKit::Namespace() const { return m_impl->nameSpace; }

std::shared_ptr<ICIMClass> THostKit::Class(const std::string& name) const {
  TKitSuspension quiet;
  return m_impl->nameSpace->GetClass(name, PropertyMap());
}

std::vector<std::shared_ptr<ICIMInstance>> THostKit::Committed(const std::string& className) const {
  return m_impl->nameSpace->GetCommitted(className);
}

std::shared_ptr<THostPluginManager> THostKit::PluginManager() const { return m_impl->manager; }

TPluginManagerProvider* THostKit::Provider() const { return m_impl->manager->GetProvider(); }

std::vector<std::pair<std::string, std::string>> THostKit::Properties(
    const ICIMInstance& instance) {
  std::vector<std::pair<std::string, std::string>> result;
  for (const auto& [name, value] : GetInstanceProperties(instance))
    result.emplace_back(name, value.ToString());
  return result;
}

std::string THostKit::Property(const ICIMInstance& instance, const std::string& name) {
  for (const auto& property : GetInstanceProperties(instance)) {
    if (property.first == name) return property.second.ToString();
  }
  // A missing property gives the same empty text as a null one, so a test that must tell them
  // apart has to look through Properties.
  return std::string();
}

void THostKit::SetRoot(const std::string& dir) { SetFileRoot(dir); }

const std::vector<TLogEntry>& THostKit::Logs() const { return m_impl->logs; }

std::vector<std::string> THostKit::Messages() const {
  std::vector<std::string> result;
  for (const TLogEntry& entry : m_impl->logs) result.push_back(entry.message);
  return result;
}

std::vector<std::string> THostKit::Messages(int severity) const {
  std::vector<std::string> result;
  for (const TLogEntry& entry : m_impl->logs) {
    if (entry.severity == severity) result.push_back(entry.message);
  }
  return result;
}

bool THostKit::HasMessage(const std::string& text) const {
  for (const TLogEntry& entry : m_impl->logs) {
    if (entry.message == text) return true;
  }
  return false;
}

void THostKit::ClearLogs() { m_impl->logs.clear(); }

const std::vector<THostCall>& THostKit::Calls() const { return m_impl->calls; }

const std::vector<THostCall>& THostKit::CallRecord() const { return m_impl->record; }

std::size_t THostKit::CountCalls(const std::string& operation) const {
  std::size_t count = 0;
  for (const THostCall& call : m_impl->calls) {
    if (call.operation == operation) ++count;
  }
  return count;
}

// Both lists are emptied together so that the markers in the record keep matching the calls.
// Numbering restarts at 1, so a rule for call 3 that has already fired fires again on the third
// call from here.
void THostKit::ClearCalls() {
  m_impl->calls.clear();
  m_impl->record.clear();
}

void THostKit::FailCall(const std::string& operation, const std::string& argumentPart,
                        const std::string& message, int times) {
  TRule rule{TRule::EKind::eFailMatching, operation, argumentPart, message, times};
  m_impl->rules.push_back(std::move(rule));
}

void THostKit::FailNthCall(std::size_t n, const std::string& message) {
  TRule rule{TRule::EKind::eFailNth, "", "", message};
  // Numbers start at 1, so an n of 0 never hits.
  rule.nth = n;
  m_impl->rules.push_back(std::move(rule));
}

void THostKit::FailEveryNthCallFrom(std::size_t n, std::size_t every, const std::string& message) {
  TRule rule{TRule::EKind::eFailEveryNth, "", "", message};
  rule.nth = n;
  rule.every = every;
  m_impl->rules.push_back(std::move(rule));
}

void THostKit::ReturnEmpty(const std::string& operation, const std::string& argumentPart,
                           int times) {
  // The message stays empty because Observe returns for this kind before it reaches the throw.
  TRule rule{TRule::EKind::eEmptyMatching, operation, argumentPart, "", times};
  m_impl->rules.push_back(std::move(rule));
}

// Only the rules go; the calls counted so far still count for an nth rule added later.
void THostKit::ClearFaults() { m_impl->rules.clear(); }

std::size_t THostKit::AssertionCount() const { return GetAssertionCount(); }

}  // namespace hvxkit
