// Which classes one hvxhost run asks the plug-in for, and which of them it prints: the
// CLASS arguments checked against the schema, in the schema's spelling, with the classes that
// an association's references point to requested before it.
#pragma once

#include <string>
#include <vector>

#include "hostcontrol.h"

namespace hvxhost {

struct TRequest {
  // The classes of the data request, in order, each once.
  std::vector<std::string> classes;
  // The classes whose instances are printed: the ones asked for, in the schema's spelling.
  std::vector<std::string> printed;
};

// The request for the CLASS arguments `names`; none means every class of the schema, in file
// order, all printed. A name matches the schema class of the same spelling, else the first one that
// differs from it in ASCII case only. Before a class come the classes that its references point to
// (and theirs), in the schema's order, unless the request already holds them. Throws
// std::invalid_argument naming the first name that matches no class.
TRequest ResolveRequest(const NQORHVX20::TSchema& schema, const std::vector<std::string>& names);

}  // namespace hvxhost
