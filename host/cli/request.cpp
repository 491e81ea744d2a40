/*
 * Turns class names into schema indices and walks references depth first to order the data
 * request. ResolveRequest looks up every name before it builds anything, so an unknown name throws
 * with no partial result. One TRequestBuilder then serves all the asked classes, and its shared
 * per-class state keeps a class reached by several routes from being listed twice.
 */
#include "request.h"

#include <algorithm>
#include <stdexcept>

namespace hvxhost {

namespace {

using NQORHVX20::TSchema;
using NQORHVX20::TSchemaClass;

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  // The sizes are compared first because std::equal reads as many bytes of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [&](unsigned char x, unsigned char y) { return lower(x) == lower(y); });
}

// The index of the schema class that `name` denotes, or schema.classes.size().
std::size_t FindClass(const TSchema& schema, const std::string& name) {
  const auto& classes = schema.classes;
  auto found = std::find_if(classes.begin(), classes.end(),
                            [&](const TSchemaClass& cls) { return cls.name == name; });
  if (found == classes.end()) {
    found = std::find_if(classes.begin(), classes.end(), [&](const TSchemaClass& cls) {
      return EqualIgnoringAsciiCase(cls.name, name);
    });
  }
  return static_cast<std::size_t>(found - classes.begin());
}

class TRequestBuilder {
 public:
  explicit TRequestBuilder(const TSchema& schema)
      : m_schema(schema), m_state(schema.classes.size(), EState::eAbsent) {}

  // Adds the class at `index` after the classes its references point to. A class met again
  // while its own references are being added (a cycle) is left to its first mention.
  void Add(std::size_t index) {
    // Pending stops the recursion on a cycle: if A and B refer to each other, Add(A) lists B, then
    // A.
    if (m_state[index] != EState::eAbsent) return;
    m_state[index] = EState::ePending;
    const TSchemaClass& cls = m_schema.classes[index];
    std::vector<std::size_t> targets;
    for (const auto& reference : cls.references) {
      targets.push_back(FindClass(m_schema, reference.targetClass));
    }
    // Indices sort into schema order; repeated targets are harmless, as the second Add returns at
    // once.
    std::sort(targets.begin(), targets.end());
    for (std::size_t target : targets) {
      // A reference to a class that the schema lacks is skipped, whereas an unknown name in the
      // arguments throws.
      if (target < m_schema.classes.size()) Add(target);
    }
    m_state[index] = EState::eAdded;
    m_classes.push_back(cls.name);
  }

  std::vector<std::string> Take() { return std::move(m_classes); }

 private:
  enum class EState { eAbsent, ePending, eAdded };
  // Held by reference, so the schema must outlive the builder.
  const TSchema& m_schema;
  std::vector<EState> m_state;
  std::vector<std::string> m_classes;
};

}  // namespace

TRequest ResolveRequest(const TSchema& schema, const std::vector<std::string>& names) {
  TRequest request;
  if (names.empty()) {
    for (const TSchemaClass& cls : schema.classes) request.classes.push_back(cls.name);
    request.printed = request.classes;
    return request;
  }
  std::vector<std::size_t> asked;
  for (const std::string& name : names) {
    const std::size_t index = FindClass(schema, name);
    if (index == schema.classes.size()) throw std::invalid_argument(name);
    // Comparing indices, not names, makes two spellings of one class count once.
    if (std::find(asked.begin(), asked.end(), index) == asked.end()) asked.push_back(index);
  }
  TRequestBuilder builder(schema);
  for (std::size_t index : asked) {
    builder.Add(index);
    request.printed.push_back(schema.classes[index].name);
  }
  request.classes = builder.Take();
  return request;
}

}  // namespace hvxhost
