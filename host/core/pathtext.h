// The text behind a TCIMReference, as the host library makes it: either known when the
// reference is made, or written on first use from the instance whose path it is (the
// repository's deferred paths, memorynamespace.cpp).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "host/cimvalue.h"

namespace NQORHVX20 {

// An object path's text, shared, immutable once read, by every copy of the references that
// name it. Not empty, the empty path being no text at all, except for an instance's path that
// could not be written, for want of memory, before the instance ended.
class TPathText {
 public:
  TPathText() = default;
  TPathText(const TPathText&) = delete;
  TPathText& operator=(const TPathText&) = delete;
  virtual ~TPathText() = default;

  // The text, kept from then on. May be called on several threads at once, as may AppendTo.
  virtual const std::string& Text() const = 0;
  // Appends the text to `out`; a text not written yet need not be kept.
  virtual void AppendTo(std::string& out) const = 0;
};

// Appends NAMESPACE:CLASS.KEY1="v1",KEY2="v2" from `count` bindings in ascending byte order of
// their names to `path`, `\` and `"` in values escaped; parts that are empty are left out with
// their separator, so that no namespace, no class and no keys append nothing.
void AppendPathText(std::string& path, const std::string& nameSpace, const std::string& className,
                    const TCIMReference::TKeyBinding* keys, std::size_t count);

}  // namespace NQORHVX20
