// The host's one exception type. Plug-ins catch it by type and use only its message text.
#pragma once

#include <exception>
#include <string>

#include "host/hvxexport.h"

namespace NQORHVX20 {

class HVX_API THVXException : public std::exception {
 public:
  explicit THVXException(std::string message);
  ~THVXException() override;
  const char* what() const noexcept override;
  const std::string& GetMessage() const noexcept { return m_message; }

 private:
  std::string m_message;
};

}  // namespace NQORHVX20
