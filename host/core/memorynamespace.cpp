// The in-memory repository: namespaces, classes with their key properties, instances and
// their properties.
//
// Ownership: a namespace owns its classes; a class owns its committed instances; an instance
// holds its class (so that GetClass and GetReference keep working while the plug-in holds
// only the instance). While the namespace lives, a class also holds a handle of itself, which
// its instances copy. The namespace breaks both cycles when it is destroyed, by emptying the
// classes' committed lists and dropping their handles of themselves. A class reaches its
// namespace only weakly, or through a plain pointer that the namespace clears then. An
// instance and its property list live in its class's arena, which the class and every
// instance's control block hold, so that handles may outlive the class and the namespace.
// A path that an instance hands out points back at the instance until its text is written
// (TDeferredPath); the instance writes it before it changes or ends while anyone else holds it.
#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "host/hvxexception.h"
#include "hostcall.h"
#include "hostcontrol.h"
#include "hugepages.h"
#include "pathtext.h"

namespace NQORHVX20 {

namespace {

const std::string kNoArgument;

// Memory for the instances of one class: taken from the system in blocks that grow up to
// 32 MiB and handed out in order, never given back piece by piece, only with the whole arena.
// Instances are made by the million, filled once and kept to the end of a run, so that a bump
// allocation spares them the general allocator's work and lays each instance next to its
// properties and to the instance committed before it, in the order in which enumerations and
// the output visit them. The price: the room of an instance that is dropped, or of a property
// list that outgrows its room, stays taken until the class and all its instances are gone.
//
// An arena counts its holders, its class and each instance's control block, and deletes
// itself when the last lets go: the control block lives in the arena and is the last of an
// instance to go, after the instance has dropped its class. A count of its own instead of a
// shared handle in each control block, because libstdc++ copies an allocator several times
// while it makes a shared object, and each copy of a shared handle is an atomic operation once
// the process has a thread (hvxhost's parallel read of a large file): about six per instance,
// the most expensive part of making one.
class TArena {
 public:
  TArena(const TArena&) = delete;
  TArena& operator=(const TArena&) = delete;

  // A new arena, held once by the caller.
  static TArena* Create() { return new TArena(); }
  void Hold() noexcept { m_holders.fetch_add(1, std::memory_order_relaxed); }
  void Release() noexcept {
    if (m_holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  void* Allocate(std::size_t bytes, std::size_t alignment) {
    std::size_t at = (m_used + alignment - 1) & ~(alignment - 1);
    if (m_block == nullptr || bytes > m_size - std::min(at, m_size)) {
      NewBlock(bytes + alignment);
      at = 0;
    }
    m_used = at + bytes;
    return m_block + at;
  }

 private:
  static constexpr std::size_t kFirstBlock = std::size_t{64} << 10;
  static constexpr std::size_t kLargestBlock = std::size_t{32} << 20;

  // Blocks come from the general allocator, so that leak checkers still see what the instances
  // in them refer to; the largest are beyond its mapping threshold, so that it maps them
  // straight from the system and gives them back whole, and they are advised for huge pages.
  void NewBlock(std::size_t atLeast) {
    m_nextBlock = std::min(kLargestBlock, m_nextBlock * 2);
    const std::size_t size = std::max(m_nextBlock, atLeast);
    m_blocks.reserve(m_blocks.size() + 1);
    m_block = static_cast<char*>(::operator new(size));
    AdviseHugePages(m_block, size);
    m_blocks.push_back(m_block);
    m_size = size;
    m_used = 0;
  }

  TArena() = default;
  ~TArena() {
    for (char* block : m_blocks) ::operator delete(block);
  }

  std::atomic<std::size_t> m_holders{1};
  std::vector<char*> m_blocks;
  std::size_t m_nextBlock = kFirstBlock / 2;
  char* m_block = nullptr;
  std::size_t m_size = 0;
  std::size_t m_used = 0;
};

// Allocates from an arena. Freeing is a no-op; with `kHolds`, each allocation holds the arena
// until it is freed, which is what a shared instance's control block needs, and otherwise
// someone else keeps the arena alive.
template <class T, bool kHolds>
class TArenaAllocatorBase {
 public:
  using value_type = T;
  // Spelled out: the standard's rebinding handles type parameters only.
  template <class U>
  struct rebind {
    using other = TArenaAllocatorBase<U, kHolds>;
  };
  explicit TArenaAllocatorBase(TArena* arena) : m_arena(arena) {}
  template <class U>
  TArenaAllocatorBase(const TArenaAllocatorBase<U, kHolds>& other) : m_arena(other.Arena()) {}
  T* allocate(std::size_t count) {
    T* memory = static_cast<T*>(m_arena->Allocate(count * sizeof(T), alignof(T)));
    if constexpr (kHolds) m_arena->Hold();
    return memory;
  }
  void deallocate(T*, std::size_t) {
    if constexpr (kHolds) m_arena->Release();
  }
  TArena* Arena() const { return m_arena; }
  template <class U>
  bool operator==(const TArenaAllocatorBase<U, kHolds>& other) const {
    return m_arena == other.Arena();
  }
  template <class U>
  bool operator!=(const TArenaAllocatorBase<U, kHolds>& other) const {
    return m_arena != other.Arena();
  }

 private:
  TArena* m_arena;
};

// For what lives as long as its class, which holds the arena: an instance's property list.
template <class T>
using TArenaAllocator = TArenaAllocatorBase<T, false>;

// For a shared instance's control block, so that the arena outlives the last instance handle,
// whoever drops it and whenever.
template <class T>
using TOwningArenaAllocator = TArenaAllocatorBase<T, true>;

// The class's hold of its arena.
struct TArenaRelease {
  void operator()(TArena* arena) const noexcept { arena->Release(); }
};
using TArenaHandle = std::unique_ptr<TArena, TArenaRelease>;

using TPropertyList = std::vector<TInstanceProperty, TArenaAllocator<TInstanceProperty>>;

class TMemoryClass;

}  // namespace

struct TMemoryNamespace::TImpl {
  explicit TImpl(std::string nameSpace) : name(std::move(nameSpace)) {}
  ~TImpl();

  std::shared_ptr<ICIMClass> GetClass(const std::string& className);

  // Set once in the constructor; the namespace's own name.
  const std::string name;
  std::map<std::string, std::shared_ptr<TMemoryClass>> classes;
  // Every committed instance, in commit order across classes; a deque, so that growing it
  // moves nothing.
  std::deque<std::shared_ptr<ICIMInstance>> committed;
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
    if (ObserveHostCall("ICIMNamespace::GetClass", name) == EHookAction::eReturnEmpty)
      return nullptr;
    return m_impl->GetClass(name);
  }
  const std::string& GetName() const override {
    ObserveHostCall("ICIMNamespace::GetName", m_impl->name);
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
    ObserveHostCall("ICIMProperty::GetName", m_name);
    return m_name;
  }
  TCIMValue GetValue() const override {
    ObserveHostCall("ICIMProperty::GetValue", m_name);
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
    ObserveHostCall("ICIMClass::GetName", m_name);
    return m_name;
  }
  std::shared_ptr<ICIMNamespace> GetNamespace(const PropertyMap& /*options*/) override;
  std::shared_ptr<ICIMInstance> CreateInstance(const PropertyMap& /*options*/) override;
  void EnumerateInstances(const TEnumerationCallback& callback, int /*flags*/,
                          const PropertyMap& /*options*/) override {
    ObserveHostCall("ICIMClass::EnumerateInstances", m_name);
    // Instances committed by the callback itself are not visited; a deque keeps the
    // references handed to the callback valid while such commits append.
    for (std::size_t i = 0, n = m_committed.size(); i < n; ++i) {  // NOLINT(modernize-loop-convert)
      if (!callback(m_committed[i])) break;
    }
  }

  // Key property names in ascending byte order.
  void SetKeys(std::vector<std::string> keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<const std::string*> interned;
    interned.reserve(keys.size());
    for (const std::string& key : keys) interned.push_back(&Intern(key, interned.size()));
    m_keyLists.push_back(std::move(interned));
    ++m_keyGeneration;
  }

  // The class's one copy of a property name, which its instances refer to: equal names are
  // the same object, and an instance costs no copy of its names. `position` is where the
  // name stands among an instance's properties; instances of one class are mostly filled in
  // the same order, so the name found there last time is tried before the search.
  const std::string& Intern(const std::string& name, std::size_t position) {
    if (position < m_lastNames.size() && *m_lastNames[position] == name)
      return *m_lastNames[position];
    const std::string& interned = *m_names.insert(name).first;
    if (position < kRememberedPositions) {
      if (position >= m_lastNames.size()) m_lastNames.resize(position + 1, &interned);
      m_lastNames[position] = &interned;
    }
    return interned;
  }

  void AddCommitted(std::shared_ptr<ICIMInstance> instance) {
    if (m_liveOwner == nullptr)
      throw THVXException("ICIMInstance::Commit - the namespace of class " + m_name +
                          " no longer exists");
    m_liveOwner->committed.push_back(instance);
    m_committed.push_back(std::move(instance));
  }

  // A handle of the class itself, for each instance it makes. While the namespace lives it is
  // a copy of the one the class keeps of itself, a count raised in place; after that it is
  // taken from the handles that keep the class alive, which costs an atomic exchange that a
  // million instances would feel.
  std::shared_ptr<TMemoryClass> Self() { return m_self ? m_self : shared_from_this(); }

  // The namespace that lists the class, or none once it is gone: set by the namespace itself,
  // so that a commit finds it without taking a handle of it.
  void SetLiveOwner(TMemoryNamespace::TImpl* owner, std::shared_ptr<TMemoryClass> self) {
    m_liveOwner = owner;
    m_self = std::move(self);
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
  TArena* Arena() const { return m_arena.get(); }
  // Interned, in ascending byte order.
  const std::vector<const std::string*>& Keys() const { return m_keyLists.back(); }
  // Changes whenever the keys are replaced, so that paths built for the old ones are rebuilt.
  uint32_t KeyGeneration() const { return m_keyGeneration; }

 private:
  static constexpr std::size_t kRememberedPositions = 64;

  const std::string m_name;
  const std::string m_namespaceName;
  const TArenaHandle m_arena{TArena::Create()};
  // Every property name that an instance of the class has had; a node-based set, so that
  // the names never move.
  std::set<std::string> m_names;
  std::vector<const std::string*> m_lastNames;
  // Every key list the class has had, the current one last: paths handed out for one of them
  // may still be unwritten. A deque, so that the lists never move.
  std::deque<std::vector<const std::string*>> m_keyLists;
  uint32_t m_keyGeneration = 0;
  std::weak_ptr<TMemoryNamespace::TImpl> m_owner;
  // Both set while the namespace lives (the cycle that m_self makes is broken by the
  // namespace's destructor).
  TMemoryNamespace::TImpl* m_liveOwner = nullptr;
  std::shared_ptr<TMemoryClass> m_self;
  std::deque<std::shared_ptr<ICIMInstance>> m_committed;
  std::size_t m_propertyHint = 0;
};

class TMemoryInstance;

// The path of an instance, written when it is first read rather than when the instance hands
// it out: a record's path goes into its association and is read once, by the output on its
// own threads, so the thread that makes the instances one by one does not also write a
// million paths. The text is that of the instance's keys and key values at the moment the path
// was handed out: the instance writes it (settles it) before it changes a property, before it
// hands out a path for other keys and before it ends, whenever anyone else still holds it, and
// the class keeps every key list it has had. Several threads may read it at once: one writes,
// the others wait for it.
class TDeferredPath final : public TPathText {
 public:
  TDeferredPath(const TMemoryInstance& instance, const std::vector<const std::string*>& keys)
      : m_instance(&instance), m_keys(&keys) {}

  const std::string& Text() const override {
    Settle();
    return m_text;
  }
  // The first read writes the text into `out` alone; a later one keeps it.
  void AppendTo(std::string& out) const override;

  // Writes the text unless it is written. A failure (no memory) leaves it unwritten.
  void Settle() const;
  // Settle for an instance that ends: the text stays empty if it cannot be written, since the
  // instance will not be there to write it later.
  void SettleOrGiveUp() const noexcept;

 private:
  enum : uint8_t { kUnwritten, kWriting, kWritten };
  // Takes the right to write, or returns false once the text is written.
  bool BeginWriting() const;
  void EndWriting(uint8_t state) const;
  // With the right to write taken: appends the text to `out` and ends writing in `state`, or
  // unwritten if that fails.
  void WriteAndEnd(std::string& out, uint8_t state) const;

  mutable std::atomic<uint8_t> m_state{kUnwritten};
  // Set by the first AppendTo, which does not keep the text.
  mutable std::atomic<bool> m_readOnce{false};
  mutable std::string m_text;
  // Read only while the text is unwritten, when the instance is known to be there.
  const TMemoryInstance* const m_instance;
  const std::vector<const std::string*>* const m_keys;
};

class TMemoryInstance final : public ICIMInstance,
                              public std::enable_shared_from_this<TMemoryInstance> {
 public:
  explicit TMemoryInstance(std::shared_ptr<TMemoryClass> cls)
      : m_class(std::move(cls)),
        m_properties(TArenaAllocator<TInstanceProperty>(m_class->Arena())) {
    m_properties.reserve(m_class->PropertyHint());
  }
  TMemoryInstance(const TMemoryInstance&) = delete;
  TMemoryInstance& operator=(const TMemoryInstance&) = delete;
  // A path that others still hold is written while the key values it stands for are here.
  ~TMemoryInstance() override {
    if (m_path && m_path.use_count() > 1) m_path->SettleOrGiveUp();
  }

  void SetPropertyValue(const std::string& name, const TCIMValue& value,
                        const PropertyMap& /*options*/) override {
    ObserveHostCall("ICIMInstance::SetPropertyValue", name);
    Set(name, TCIMValue(value));
  }

  void SetPropertyValue(const std::string& name, TCIMValue&& value,
                        const PropertyMap& /*options*/) override {
    ObserveHostCall("ICIMInstance::SetPropertyValue", name);
    Set(name, std::move(value));
  }

  // Committing an instance again leaves it where its first commit put it.
  void Commit(const PropertyMap& /*options*/) override {
    ObserveHostCall("ICIMInstance::Commit", m_class->Name());
    if (m_committed) return;
    m_class->AddCommitted(shared_from_this());
    m_class->NotePropertyCount(m_properties.size());
    m_committed = true;
  }

  // One path is handed out until a property is set again or the class's keys are replaced:
  // associations and the output ask for it again and again, and copies of it share its text.
  // A key without a value stands in the path with the empty text.
  TCIMReference GetReference(const PropertyMap& /*options*/) const override {
    ObserveHostCall("ICIMInstance::GetReference", m_class->Name());
    if (!m_path || m_pathGeneration != m_class->KeyGeneration()) {
      ReleasePath();
      m_path = std::make_shared<const TDeferredPath>(*this, m_class->Keys());
      m_pathGeneration = m_class->KeyGeneration();
    }
    return TCIMReference(m_path);
  }

  // Appends the text of the path of the current key values, under `keys` (interned, in
  // ascending byte order), to `out`.
  void AppendPathText(std::string& out, const std::vector<const std::string*>& keys) const {
    // Classes have a handful of keys; more than that go through the heap.
    constexpr std::size_t kFew = 8;
    TCIMReference::TKeyBinding few[kFew];
    std::vector<TCIMReference::TKeyBinding> many;
    TCIMReference::TKeyBinding* bindings = few;
    if (keys.size() > kFew) {
      many.resize(keys.size());
      bindings = many.data();
    }
    for (std::size_t i = 0; i < keys.size(); ++i) bindings[i] = {keys[i], FindInterned(keys[i])};
    NQORHVX20::AppendPathText(out, m_class->NamespaceName(), m_class->Name(), bindings,
                              keys.size());
  }

  std::shared_ptr<ICIMClass> GetClass(const PropertyMap& /*options*/) override {
    if (ObserveHostCall("ICIMInstance::GetClass", m_class->Name()) == EHookAction::eReturnEmpty)
      return nullptr;
    return m_class;
  }

  std::shared_ptr<ICIMProperty> GetProperty(const std::string& name,
                                            const PropertyMap& /*options*/) override {
    if (ObserveHostCall("ICIMInstance::GetProperty", name) == EHookAction::eReturnEmpty)
      return nullptr;
    for (const TInstanceProperty& property : m_properties) {
      if (property.first == name) return std::make_shared<TMemoryProperty>(name, property.second);
    }
    return std::make_shared<TMemoryProperty>(name, TCIMValue());
  }

  const TPropertyList& Properties() const { return m_properties; }
  const std::string& ClassName() const { return m_class->Name(); }

 private:
  // Lets go of the path handed out last; one that others hold is written first, from the key
  // values it stands for.
  void ReleasePath() const {
    if (!m_path) return;
    if (m_path.use_count() > 1) m_path->Settle();
    m_path.reset();
  }

  void Set(const std::string& name, TCIMValue&& value) {
    ReleasePath();
    const std::string& interned = m_class->Intern(name, m_properties.size());
    for (TInstanceProperty& property : m_properties) {
      if (&property.first == &interned) {
        property.second = std::move(value);
        return;
      }
    }
    m_properties.emplace_back(interned, std::move(value));
  }

  // Names of the class's pool are equal only when they are the same object.
  const TCIMValue* FindInterned(const std::string* name) const {
    for (const TInstanceProperty& property : m_properties) {
      if (&property.first == name) return &property.second;
    }
    return nullptr;
  }

  std::shared_ptr<TMemoryClass> m_class;
  TPropertyList m_properties;
  // The path handed out last, of the current key values under the class's keys of
  // m_pathGeneration; null when none is.
  mutable std::shared_ptr<const TDeferredPath> m_path;
  mutable uint32_t m_pathGeneration = 0;
  bool m_committed = false;
};

// A writer holds the path for the few hundred nanoseconds of one path's text, and two threads
// meet on one path only where it is read by all (a log's): a waiter yields instead of sleeping,
// so that ending a write costs a store, not a wake-up through the library's shared table.
bool TDeferredPath::BeginWriting() const {
  for (;;) {
    uint8_t state = m_state.load(std::memory_order_acquire);
    if (state == kWritten) return false;
    if (state == kWriting) {
      std::this_thread::yield();
    } else if (m_state.compare_exchange_weak(state, kWriting, std::memory_order_acquire)) {
      return true;
    }
  }
}

void TDeferredPath::EndWriting(uint8_t state) const {
  m_state.store(state, std::memory_order_release);
}

void TDeferredPath::WriteAndEnd(std::string& out, uint8_t state) const {
  try {
    m_instance->AppendPathText(out, *m_keys);
  } catch (...) {
    EndWriting(kUnwritten);
    throw;
  }
  EndWriting(state);
}

void TDeferredPath::Settle() const {
  if (BeginWriting()) WriteAndEnd(m_text, kWritten);
}

// A path read on every thread, a log's in each association, is only looked at once it is
// kept: no write to the flag's cache line.
void TDeferredPath::AppendTo(std::string& out) const {
  if (!m_readOnce.load(std::memory_order_relaxed) &&
      !m_readOnce.exchange(true, std::memory_order_relaxed)) {
    if (BeginWriting()) {
      WriteAndEnd(out, kUnwritten);
    } else {
      out += m_text;
    }
    return;
  }
  out += Text();
}

void TDeferredPath::SettleOrGiveUp() const noexcept {
  try {
    Settle();
  } catch (...) {
    if (BeginWriting()) EndWriting(kWritten);
  }
}

std::shared_ptr<ICIMNamespace> TMemoryClass::GetNamespace(const PropertyMap& /*options*/) {
  if (ObserveHostCall("ICIMClass::GetNamespace", m_name) == EHookAction::eReturnEmpty)
    return nullptr;
  auto owner = m_owner.lock();
  if (!owner)
    throw THVXException("ICIMClass::GetNamespace - the namespace of class " + m_name +
                        " no longer exists");
  return std::make_shared<TNamespaceView>(std::move(owner));
}

std::shared_ptr<ICIMInstance> TMemoryClass::CreateInstance(const PropertyMap& /*options*/) {
  if (ObserveHostCall("ICIMClass::CreateInstance", m_name) == EHookAction::eReturnEmpty)
    return nullptr;
  return std::allocate_shared<TMemoryInstance>(
      TOwningArenaAllocator<TMemoryInstance>(m_arena.get()), Self());
}

// The exact type is compared rather than cast to, which costs a pointer comparison instead of
// a walk of the class hierarchy: the output asks once or twice per instance.
const TMemoryInstance& AsMemoryInstance(const ICIMInstance& instance) {
  if (typeid(instance) != typeid(TMemoryInstance))
    throw THVXException("not an instance of the in-memory repository");
  return static_cast<const TMemoryInstance&>(instance);
}

}  // namespace

TMemoryNamespace::TImpl::~TImpl() {
  for (auto& entry : classes) {
    entry.second->ClearCommitted();
    entry.second->SetLiveOwner(nullptr, nullptr);
  }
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
    slot->SetLiveOwner(m_impl.get(), slot);
  }
  return slot;
}

std::shared_ptr<ICIMClass> TMemoryNamespace::GetClass(const std::string& name,
                                                      const PropertyMap& /*options*/) {
  if (ObserveHostCall("ICIMNamespace::GetClass", name) == EHookAction::eReturnEmpty) return nullptr;
  return m_impl->GetClass(name);
}

const std::string& TMemoryNamespace::GetName() const {
  ObserveHostCall("ICIMNamespace::GetName", m_impl->name);
  return m_impl->name;
}

std::vector<std::shared_ptr<ICIMInstance>> TMemoryNamespace::GetCommitted(
    const std::string& className) const {
  auto found = m_impl->classes.find(className);
  if (found == m_impl->classes.end()) return {};
  return found->second->Committed();
}

const std::deque<std::shared_ptr<ICIMInstance>>& TMemoryNamespace::GetAllCommitted() const {
  return m_impl->committed;
}

TInstanceProperties GetInstanceProperties(const ICIMInstance& instance) {
  const TPropertyList& properties = AsMemoryInstance(instance).Properties();
  return TInstanceProperties(properties.data(), properties.size());
}

const std::string& GetInstanceClassName(const ICIMInstance& instance) {
  return AsMemoryInstance(instance).ClassName();
}

}  // namespace NQORHVX20
