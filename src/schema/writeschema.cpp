// Writes the schema file that the plug-in ships, from the plug-in's own schema table:
//   writeschema FILE
// The file is JSON: {"classes":[{"name":…,"keys":[…],"references":[{"property":…,
// "class":…}]},…]}, classes in request order; "references" only for an association.
#include <cstdio>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "eventlogschema.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: writeschema FILE\n");
    return 2;
  }
  nlohmann::ordered_json classes = nlohmann::ordered_json::array();
  for (const eventlog_schema::sClass& served : eventlog_schema::kClasses) {
    nlohmann::ordered_json entry;
    entry["name"] = served.name;
    entry["keys"] = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < served.keyCount; ++i) entry["keys"].push_back(served.keys[i]);
    if (served.referenceCount > 0) {
      entry["references"] = nlohmann::ordered_json::array();
      for (std::size_t i = 0; i < served.referenceCount; ++i) {
        entry["references"].push_back({{"property", served.references[i].property},
                                       {"class", served.references[i].targetClass}});
      }
    }
    classes.push_back(entry);
  }
  nlohmann::ordered_json schema;
  schema["classes"] = classes;
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << schema.dump(2) << '\n';
  out.close();
  if (!out) {
    std::fprintf(stderr, "writeschema: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
