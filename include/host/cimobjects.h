// The host's CIM object model as a plug-in sees it. Every operation takes, as its last
// argument, an options map that the caller builds empty for that one call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/cimvalue.h"
#include "host/hvxexport.h"

namespace NQORHVX20 {

class ICIMClass;
class ICIMInstance;

// What EnumerateInstances calls once per instance; returning false stops the enumeration.
using TEnumerationCallback = std::function<bool(const std::shared_ptr<ICIMInstance>&)>;

class HVX_API ICIMProperty {
 public:
  virtual ~ICIMProperty();
  virtual const std::string& GetName() const = 0;
  virtual TCIMValue GetValue() const = 0;
};

class HVX_API ICIMNamespace {
 public:
  virtual ~ICIMNamespace();
  // The class of that name; throws THVXException when the namespace has no such class.
  virtual std::shared_ptr<ICIMClass> GetClass(const std::string& name,
                                              const PropertyMap& options) = 0;
  // The namespace's own name, e.g. "root/cimv2".
  virtual const std::string& GetName() const = 0;
};

class HVX_API ICIMClass {
 public:
  virtual ~ICIMClass();
  virtual const std::string& GetName(const PropertyMap& options) const = 0;
  virtual std::shared_ptr<ICIMNamespace> GetNamespace(const PropertyMap& options) = 0;
  virtual std::shared_ptr<ICIMInstance> CreateInstance(const PropertyMap& options) = 0;
  // Calls the callback with each committed instance of the class, in commit order, all before
  // it returns. `flags` is 0 in every call of this system.
  virtual void EnumerateInstances(const TEnumerationCallback& callback, int flags,
                                  const PropertyMap& options) = 0;
};

class HVX_API ICIMInstance {
 public:
  virtual ~ICIMInstance();
  virtual void SetPropertyValue(const std::string& name, const TCIMValue& value,
                                const PropertyMap& options) = 0;
  // The same, taking the value over instead of copying it; by default it copies.
  virtual void SetPropertyValue(const std::string& name, TCIMValue&& value,
                                const PropertyMap& options);
  // Hands the instance over to the host as part of the answer to the current request.
  virtual void Commit(const PropertyMap& options) = 0;
  // The object path built from the class and its key property values.
  virtual TCIMReference GetReference(const PropertyMap& options) const = 0;
  virtual std::shared_ptr<ICIMClass> GetClass(const PropertyMap& options) = 0;
  // The named property; its value is null when it was never set.
  virtual std::shared_ptr<ICIMProperty> GetProperty(const std::string& name,
                                                    const PropertyMap& options) = 0;
};

// Collects enumerated handles into a sequence. Wrap it in a TEnumerationCallback (it is one:
// it is callable with a handle and returns true).
template <class T>
class TAddToVectorCallback {
 public:
  explicit TAddToVectorCallback(std::vector<std::shared_ptr<T>>& target) : m_target(&target) {}
  bool operator()(const std::shared_ptr<T>& item) const {
    m_target->push_back(item);
    return true;
  }

 private:
  std::vector<std::shared_ptr<T>>* m_target;
};

}  // namespace NQORHVX20
