// The in-memory repository: namespaces, classes with their key properties, instances and
// their properties.
//
// Ownership: a namespace owns its classes; a class owns its committed instances; an instance
// holds its class (so that GetClass and GetReference keep working while the plug-in holds
// only the instance). The namespace breaks the class-instance cycle when it is destroyed by
// emptying the classes' committed lists. A class reaches its namespace only weakly.
#include <algorithm>
#include <deque>
#include <map>
#include <utility>

#include "host/hvxexception.h"
#include "hostcontrol.h"

namespace NQORHVX20 {

namespace {

const std::string kNoArgument;

using TPropertyList = std::vector<std::pair<std::string, TCIMValue>>;

class TMemoryClass;

}  // namespace

struct TMemoryNamespace::TImpl {
  explicit TImpl(std::string nameSpace) : name(std::move(nameSpace)) {}
  ~TImpl();

  std::shared_ptr<ICIMClass> GetClass(const std::string& className);

  // Set once in the constructor; the namespace's own name.
  const std::string name;
  std::map<std::string, std::shared_ptr<TMemoryClass>> classes;
  // Every committed instance, in commit order across classes.
  std::vector<std::shared_ptr<ICIMInstance>> committed;
};

namespace {

// What a class's GetNamespace hands out: a view of the namespace's data that keeps the data
// alive for as long as the caller holds the handle.
class TNamespaceView final : public ICIMNamespace {
 public:
  explicit TNamespaceView(std::shared_ptr<TMemoryNamespace::TImpl> impl)
      : m_impl(std::move(impl)) {}

  std::shared_ptr<ICIMClass> GetClass(const std::string& name,
                                      const PropertyMap& /*options*/) override {
    if (NotifyHostCall("ICIMNamespace::GetClass", name) == EHookAction::eReturnEmpty)
      return nullptr;
    return m_impl->GetClass(name);
  }
  const std::string& GetName() const override {
    NotifyHostCall("ICIMNamespace::GetName", m_impl->name);
    return m_impl->name;
  }

 private:
  std::shared_ptr<TMemoryNamespace::TImpl> m_impl;
};

class TMemoryProperty final : public ICIMProperty {
 public:
  TMemoryProperty(std::string name, TCIMValue value)
      : m_name(std::move(name)), m_value(std::move(value)) {}

  const std::string& GetName() const override {
    NotifyHostCall("ICIMProperty::GetName", m_name);
    return m_name;
  }
  TCIMValue GetValue() const override {
    NotifyHostCall("ICIMProperty::GetValue", m_name);
    return m_value;
  }

 private:
  std::string m_name;
  TCIMValue m_value;
};

class TMemoryClass final : public ICIMClass, public std::enable_shared_from_this<TMemoryClass> {
 public:
  TMemoryClass(std::string name, std::vector<std::string> keys,
               const std::shared_ptr<TMemoryNamespace::TImpl>& owner)
      : m_name(std::move(name)), m_namespaceName(owner->name), m_owner(owner) {
    SetKeys(std::move(keys));
  }

  const std::string& GetName(const PropertyMap& /*options*/) const override {
    NotifyHostCall("ICIMClass::GetName", m_name);
    return m_name;
  }
  std::shared_ptr<ICIMNamespace> GetNamespace(const PropertyMap& /*options*/) override;
  std::shared_ptr<ICIMInstance> CreateInstance(const PropertyMap& /*options*/) override;
  void EnumerateInstances(const TEnumerationCallback& callback, int /*flags*/,
                          const PropertyMap& /*options*/) override {
    NotifyHostCall("ICIMClass::EnumerateInstances", m_name);
    // Instances committed by the callback itself are not visited; a deque keeps the
    // references handed to the callback valid while such commits append.
    for (std::size_t i = 0, n = m_committed.size(); i < n; ++i) {
      if (!callback(m_committed[i])) break;
    }
  }

  // Key property names in ascending byte order.
  void SetKeys(std::vector<std::string> keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    m_keys = std::move(keys);
  }

  void AddCommitted(std::shared_ptr<ICIMInstance> instance) {
    auto owner = m_owner.lock();
    if (!owner)
      throw THVXException("ICIMInstance::Commit - the namespace of class " + m_name +
                          " no longer exists");
    owner->committed.push_back(instance);
    m_committed.push_back(std::move(instance));
  }

  std::vector<std::shared_ptr<ICIMInstance>> Committed() const {
    return {m_committed.begin(), m_committed.end()};
  }
  void ClearCommitted() { m_committed.clear(); }

  // How many properties the class's instances have had at most, so that a new instance
  // reserves its property list once instead of growing it property by property.
  std::size_t PropertyHint() const { return m_propertyHint; }
  void NotePropertyCount(std::size_t count) { m_propertyHint = std::max(m_propertyHint, count); }

  const std::string& Name() const { return m_name; }
  const std::string& NamespaceName() const { return m_namespaceName; }
  const std::vector<std::string>& Keys() const { return m_keys; }

 private:
  const std::string m_name;
  const std::string m_namespaceName;
  std::vector<std::string> m_keys;
  std::weak_ptr<TMemoryNamespace::TImpl> m_owner;
  std::deque<std::shared_ptr<ICIMInstance>> m_committed;
  std::size_t m_propertyHint = 0;
};

class TMemoryInstance final : public ICIMInstance,
                              public std::enable_shared_from_this<TMemoryInstance> {
 public:
  explicit TMemoryInstance(std::shared_ptr<TMemoryClass> cls) : m_class(std::move(cls)) {
    m_properties.reserve(m_class->PropertyHint());
  }

  void SetPropertyValue(const std::string& name, const TCIMValue& value,
                        const PropertyMap& /*options*/) override {
    NotifyHostCall("ICIMInstance::SetPropertyValue", name);
    if (TCIMValue* existing = Find(name)) {
      *existing = value;
    } else {
      m_properties.emplace_back(name, value);
    }
  }

  void SetPropertyValue(const std::string& name, TCIMValue&& value,
                        const PropertyMap& /*options*/) override {
    NotifyHostCall("ICIMInstance::SetPropertyValue", name);
    if (TCIMValue* existing = Find(name)) {
      *existing = std::move(value);
    } else {
      m_properties.emplace_back(name, std::move(value));
    }
  }

  // Committing an instance again leaves it where its first commit put it.
  void Commit(const PropertyMap& /*options*/) override {
    NotifyHostCall("ICIMInstance::Commit", m_class->Name());
    if (m_committed) return;
    m_class->AddCommitted(shared_from_this());
    m_class->NotePropertyCount(m_properties.size());
    m_committed = true;
  }

  TCIMReference GetReference(const PropertyMap& /*options*/) const override {
    NotifyHostCall("ICIMInstance::GetReference", m_class->Name());
    PropertyMap keys;
    for (const std::string& key : m_class->Keys()) {
      const TCIMValue* value = Find(key);
      keys.emplace_hint(keys.end(), key, value ? *value : TCIMValue(std::string()));
    }
    return TCIMReference(m_class->NamespaceName(), m_class->Name(), keys);
  }

  std::shared_ptr<ICIMClass> GetClass(const PropertyMap& /*options*/) override {
    if (NotifyHostCall("ICIMInstance::GetClass", m_class->Name()) ==
        EHookAction::eReturnEmpty)
      return nullptr;
    return m_class;
  }

  std::shared_ptr<ICIMProperty> GetProperty(const std::string& name,
                                            const PropertyMap& /*options*/) override {
    if (NotifyHostCall("ICIMInstance::GetProperty", name) == EHookAction::eReturnEmpty)
      return nullptr;
    const TCIMValue* value = Find(name);
    return std::make_shared<TMemoryProperty>(name, value ? *value : TCIMValue());
  }

  const TPropertyList& Properties() const { return m_properties; }
  const std::string& ClassName() const { return m_class->Name(); }

 private:
  const TCIMValue* Find(const std::string& name) const {
    for (const auto& property : m_properties) {
      if (property.first == name) return &property.second;
    }
    return nullptr;
  }
  TCIMValue* Find(const std::string& name) {
    return const_cast<TCIMValue*>(std::as_const(*this).Find(name));
  }

  std::shared_ptr<TMemoryClass> m_class;
  TPropertyList m_properties;
  bool m_committed = false;
};

std::shared_ptr<ICIMNamespace> TMemoryClass::GetNamespace(const PropertyMap& /*options*/) {
  if (NotifyHostCall("ICIMClass::GetNamespace", m_name) == EHookAction::eReturnEmpty)
    return nullptr;
  auto owner = m_owner.lock();
  if (!owner)
    throw THVXException("ICIMClass::GetNamespace - the namespace of class " + m_name +
                        " no longer exists");
  return std::make_shared<TNamespaceView>(std::move(owner));
}

std::shared_ptr<ICIMInstance> TMemoryClass::CreateInstance(const PropertyMap& /*options*/) {
  if (NotifyHostCall("ICIMClass::CreateInstance", m_name) == EHookAction::eReturnEmpty)
    return nullptr;
  return std::make_shared<TMemoryInstance>(shared_from_this());
}

const TMemoryInstance& AsMemoryInstance(const ICIMInstance& instance) {
  const auto* memory = dynamic_cast<const TMemoryInstance*>(&instance);
  if (!memory) throw THVXException("not an instance of the in-memory repository");
  return *memory;
}

}  // namespace

TMemoryNamespace::TImpl::~TImpl() {
  for (auto& entry : classes) entry.second->ClearCommitted();
}

std::shared_ptr<ICIMClass> TMemoryNamespace::TImpl::GetClass(const std::string& className) {
  auto found = classes.find(className);
  if (found == classes.end())
    throw THVXException("ICIMNamespace::GetClass - namespace " + name + " has no class " +
                        className);
  return found->second;
}

TMemoryNamespace::TMemoryNamespace(std::string name)
    : m_impl(std::make_shared<TImpl>(std::move(name))) {}

TMemoryNamespace::~TMemoryNamespace() = default;

// Adding a class that exists replaces its key properties and keeps the class object, its
// handles and its committed instances.
std::shared_ptr<ICIMClass> TMemoryNamespace::AddClass(
    const std::string& className, const std::vector<std::string>& keyProperties) {
  auto& slot = m_impl->classes[className];
  if (slot) {
    slot->SetKeys(keyProperties);
  } else {
    slot = std::make_shared<TMemoryClass>(className, keyProperties, m_impl);
  }
  return slot;
}

std::shared_ptr<ICIMClass> TMemoryNamespace::GetClass(const std::string& name,
                                                      const PropertyMap& /*options*/) {
  if (NotifyHostCall("ICIMNamespace::GetClass", name) == EHookAction::eReturnEmpty)
    return nullptr;
  return m_impl->GetClass(name);
}

const std::string& TMemoryNamespace::GetName() const {
  NotifyHostCall("ICIMNamespace::GetName", m_impl->name);
  return m_impl->name;
}

std::vector<std::shared_ptr<ICIMInstance>> TMemoryNamespace::GetCommitted(
    const std::string& className) const {
  auto found = m_impl->classes.find(className);
  if (found == m_impl->classes.end()) return {};
  return found->second->Committed();
}

std::vector<std::shared_ptr<ICIMInstance>> TMemoryNamespace::GetAllCommitted() const {
  return m_impl->committed;
}

std::shared_ptr<TMemoryNamespace> CreateEventLogNamespace() {
  auto nameSpace = std::make_shared<TMemoryNamespace>("root/cimv2");
  nameSpace->AddClass("QORXA_LinuxMessageLog", {"CreationClassName", "Name"});
  nameSpace->AddClass("QORXA_LinuxEventLogRecord",
                      {"CreationClassName", "LogCreationClassName", "LogName", "RecordID"});
  nameSpace->AddClass("QORXA_RecordInEventLog", {"LogRecord", "MessageLog"});
  return nameSpace;
}

const std::vector<std::pair<std::string, TCIMValue>>& GetInstanceProperties(
    const ICIMInstance& instance) {
  return AsMemoryInstance(instance).Properties();
}

const std::string& GetInstanceClassName(const ICIMInstance& instance) {
  return AsMemoryInstance(instance).ClassName();
}

}  // namespace NQORHVX20
