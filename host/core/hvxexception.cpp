// The host's exception type and the out-of-line destructors of the host interfaces. The
// destructors are the key functions of their classes, so that the run-time type information
// that plug-ins need for catch clauses and dynamic_cast lives once, in libhvxcore.
#include "host/hvxexception.h"

#include <utility>

#include "host/cimobjects.h"
#include "host/logger.h"
#include "host/plugin.h"

namespace NQORHVX20 {

THVXException::THVXException(std::string message) : m_message(std::move(message)) {}
THVXException::~THVXException() = default;
const char* THVXException::what() const noexcept { return m_message.c_str(); }

ICIMProperty::~ICIMProperty() = default;
ICIMNamespace::~ICIMNamespace() = default;
ICIMClass::~ICIMClass() = default;
ICIMInstance::~ICIMInstance() = default;

void ICIMInstance::SetPropertyValue(const std::string& name, TCIMValue&& value,
                                    const PropertyMap& options) {
  const TCIMValue& copy = value;
  SetPropertyValue(name, copy, options);
}
ILogger::~ILogger() = default;
IPluginCallbacks::~IPluginCallbacks() = default;
IPluginBasicQueryCallbacks::~IPluginBasicQueryCallbacks() = default;
IPluginInfoHandleSink::~IPluginInfoHandleSink() = default;

}  // namespace NQORHVX20
