// The classes of hvxhost's request, checked directly against a schema: the CLASS arguments
// matched in any case, the classes that references point to requested first, once each, and
// only the named classes printed.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "hostcontrol.h"
#include "request.h"

namespace {

using Names = std::vector<std::string>;

// A before B; C refers to B and A, D to C; two classes differ in case only; E and F refer to
// each other.
const NQORHVX20::TSchema kSchema = NQORHVX20::ParseSchema(R"({"classes":[
    {"name":"A","keys":["K"]},
    {"name":"B","keys":["K"]},
    {"name":"C","keys":["ToB","ToA"],
     "references":[{"property":"ToB","class":"B"},{"property":"ToA","class":"A"}]},
    {"name":"D","keys":["ToC"],"references":[{"property":"ToC","class":"C"}]},
    {"name":"Mixed","keys":[]},
    {"name":"MIXED","keys":[]},
    {"name":"E","keys":["ToF"],"references":[{"property":"ToF","class":"F"}]},
    {"name":"F","keys":["ToE"],"references":[{"property":"ToE","class":"E"}]}]})");

TEST(HvxhostRequestClasses, NamedClassesComeAfterTheClassesTheyReferTo) {
  struct TCase {
    Names names;
    Names classes;
    Names printed;
  };
  const TCase cases[] = {
      // Without names: every class in file order, E before the F it refers to.
      {{},
       {"A", "B", "C", "D", "Mixed", "MIXED", "E", "F"},
       {"A", "B", "C", "D", "Mixed", "MIXED", "E", "F"}},
      {{"b"}, {"B"}, {"B"}},
      {{"c"}, {"A", "B", "C"}, {"C"}},
      {{"D"}, {"A", "B", "C", "D"}, {"D"}},
      {{"B", "C"}, {"B", "A", "C"}, {"B", "C"}},
      {{"C", "a"}, {"A", "B", "C"}, {"C", "A"}},
      {{"b", "B", "b"}, {"B"}, {"B"}},
      {{"D", "c"}, {"A", "B", "C", "D"}, {"D", "C"}},
      // The exact spelling first, else the first class that differs in case only.
      {{"MIXED"}, {"MIXED"}, {"MIXED"}},
      {{"mixed"}, {"Mixed"}, {"Mixed"}},
      // References that go round: the class named last in the round comes first.
      {{"E"}, {"F", "E"}, {"E"}},
      {{"f", "e"}, {"E", "F"}, {"F", "E"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names));
    const hvxhost::TRequest request = hvxhost::ResolveRequest(kSchema, c.names);
    EXPECT_EQ(request.classes, c.classes);
    EXPECT_EQ(request.printed, c.printed);
  }
}

TEST(HvxhostRequestClasses, TheFirstUnknownNameIsReported) {
  const std::vector<std::pair<Names, std::string>> cases = {
      {{"Z"}, "Z"},
      {{"A", "AB", "Q"}, "AB"},
      {{"A "}, "A "},
      {{""}, ""},
  };
  for (const auto& [names, unknown] : cases) {
    SCOPED_TRACE(::testing::PrintToString(names));
    try {
      hvxhost::ResolveRequest(kSchema, names);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(error.what(), unknown);
    }
  }
}

}  // namespace
