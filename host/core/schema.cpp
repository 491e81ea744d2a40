// The schema reader: the classes a plug-in serves, from the schema file it ships, and the data
// namespace made from them. The host core knows no class of its own; whatever it serves comes
// from here.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "host/hvxexception.h"
#include "hostcontrol.h"

namespace NQORHVX20 {

namespace {

using TJson = nlohmann::json;

// Reports a shape error at `where` (e.g. classes[2].keys) of the schema from `origin`.
[[noreturn]] void Fail(const std::string& origin, const std::string& where,
                       const std::string& what) {
  throw THVXException(origin + ": " + (where.empty() ? "" : where + ": ") + what);
}

// The member `name` of `object` if it is a non-empty string.
std::string NonEmptyString(const TJson& object, const char* name, const std::string& origin,
                           const std::string& where) {
  const auto found = object.find(name);
  if (found == object.end()) Fail(origin, where, std::string("no \"") + name + "\"");
  if (!found->is_string() || found->get_ref<const std::string&>().empty())
    Fail(origin, where, std::string("\"") + name + "\" is not a non-empty string");
  return found->get<std::string>();
}

std::vector<std::string> Keys(const TJson& cls, const std::string& origin,
                              const std::string& where) {
  const auto found = cls.find("keys");
  if (found == cls.end()) Fail(origin, where, "no \"keys\" array");
  const auto fault = [&] { Fail(origin, where, "\"keys\" is not an array of non-empty strings"); };
  if (!found->is_array()) fault();
  std::vector<std::string> keys;
  keys.reserve(found->size());
  for (const TJson& key : *found) {
    if (!key.is_string() || key.get_ref<const std::string&>().empty()) fault();
    keys.push_back(key.get<std::string>());
  }
  return keys;
}

std::vector<TSchemaReference> References(const TJson& cls, const std::string& origin,
                                         const std::string& where) {
  std::vector<TSchemaReference> references;
  const auto found = cls.find("references");
  if (found == cls.end()) return references;
  if (!found->is_array()) Fail(origin, where, "\"references\" is not an array");
  for (std::size_t i = 0; i < found->size(); ++i) {
    const TJson& reference = (*found)[i];
    const std::string at = where + ".references[" + std::to_string(i) + "]";
    if (!reference.is_object()) Fail(origin, at, "not an object");
    references.push_back({NonEmptyString(reference, "property", origin, at),
                          NonEmptyString(reference, "class", origin, at)});
  }
  return references;
}

// The whole file, which must be a regular file: the schema is small, and a FIFO or a device
// must not block the host.
std::string ReadFile(const std::string& path) {
  const auto failure = [&path](int error) {
    return THVXException("cannot read schema file " + path + ": " + std::strerror(error));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw failure(errno);
  struct TCloser {
    int fd;
    ~TCloser() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) throw failure(errno);
  if (!S_ISREG(st.st_mode))
    throw THVXException("cannot read schema file " + path + ": not a regular file");
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw failure(errno);
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

TSchema ParseSchema(const std::string& text, const std::string& origin) {
  TJson root;
  try {
    root = TJson::parse(text);
  } catch (const TJson::parse_error& error) {
    // The library's message starts with its own error code in brackets.
    std::string what = error.what();
    if (what.rfind('[', 0) == 0 && what.find("] ") != std::string::npos)
      what.erase(0, what.find("] ") + 2);
    Fail(origin, "", "invalid JSON: " + what);
  }
  const auto classesMember = root.is_object() ? root.find("classes") : root.end();
  if (classesMember == root.end() || !classesMember->is_array())
    Fail(origin, "", "no \"classes\" array");

  TSchema schema;
  std::set<std::string> names;
  const TJson& classes = *classesMember;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const TJson& cls = classes[i];
    const std::string where = "classes[" + std::to_string(i) + "]";
    if (!cls.is_object()) Fail(origin, where, "not an object");
    TSchemaClass entry;
    entry.name = NonEmptyString(cls, "name", origin, where);
    if (!names.insert(entry.name).second)
      Fail(origin, where, "class " + entry.name + " is listed twice");
    entry.keys = Keys(cls, origin, where);
    entry.references = References(cls, origin, where);
    schema.classes.push_back(std::move(entry));
  }
  // A reference may point to a class listed after its association.
  for (std::size_t i = 0; i < schema.classes.size(); ++i) {
    for (const TSchemaReference& reference : schema.classes[i].references) {
      if (names.count(reference.targetClass) == 0)
        Fail(origin, "classes[" + std::to_string(i) + "]",
             "reference " + reference.property + " names class " + reference.targetClass +
                 ", which the schema does not list");
    }
  }
  return schema;
}

TSchema LoadSchemaFile(const std::string& path) {
  return ParseSchema(ReadFile(path), "schema file " + path);
}

std::shared_ptr<TMemoryNamespace> CreateDataNamespace(const TSchema& schema) {
  auto nameSpace = std::make_shared<TMemoryNamespace>("root/cimv2");
  for (const TSchemaClass& cls : schema.classes) nameSpace->AddClass(cls.name, cls.keys);
  return nameSpace;
}

}  // namespace NQORHVX20
