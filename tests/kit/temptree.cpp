// TTempTree: a fresh temporary directory per test.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "hostkit.h"

namespace hvxkit {

namespace {

// The message takes its reason from errno, so this has to be called straight after the failed
// system call, before another library call can overwrite the value.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error("TTempTree: " + what + " " + path + ": " + std::strerror(errno));
}

// Lets tests name files by the absolute path that the code under test uses: "/etc/x" becomes
// "etc/x". A text of slashes alone, or an empty one, gives "".
std::string StripLeadingSlashes(const std::string& relative) {
  std::size_t start = relative.find_first_not_of('/');
  return start == std::string::npos ? std::string() : relative.substr(start);
}

// Directories that already exist are no error here. The reason comes from the error_code rather
// than errno, which is why Fail is not used.
void MakeParents(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  if (error)
    throw std::runtime_error("TTempTree: cannot create " + parent.string() + ": " +
                             error.message());
}

// Removes the tree below `path` whatever modes the test gave it: directories are opened up
// before they are listed.
void RemoveTree(const std::string& path) {
  struct stat info;
  // lstat looks at a symbolic link itself, so a link to a directory is unlinked below and its
  // target is never entered.
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    chmod(path.c_str(), 0700);
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Following these two entries would recurse without end or climb out of the tree.
        if (name == "." || name == "..") continue;
        std::string child = path;
        child += '/';
        child += name;
        RemoveTree(child);
      }
      closedir(dir);
    }
    // rmdir takes empty directories only, so it has to come after the children are gone.
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

}  // namespace

TTempTree::TTempTree() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/hvxkit.XXXXXX";
  // mkdtemp replaces the six X characters in the buffer itself, so the directory's real name is
  // known only after this call.
  if (!mkdtemp(pattern.data())) Fail("cannot create", pattern);
  m_path = pattern;
}

TTempTree::~TTempTree() { RemoveTree(m_path); }

const std::string& TTempTree::Path() const { return m_path; }

// "/var/log/a" and "var/log/a" give the same path below the root; "" and "/" give the root itself,
// without a trailing slash.
std::string TTempTree::Abs(const std::string& relative) const {
  const std::string stripped = StripLeadingSlashes(relative);
  return stripped.empty() ? m_path : m_path + "/" + stripped;
}

void TTempTree::Write(const std::string& relative, const std::string& content) const {
  const std::string path = Abs(relative);
  MakeParents(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) Fail("cannot write", path);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // The explicit flush brings out a late write error, such as a full disk, which the stream's
  // destructor would swallow.
  if (!out.flush()) Fail("cannot write", path);
}

// Compresses under a temporary name and renames the result, so the final name need not end in
// ".gz".
void TTempTree::WriteGzip(const std::string& relative, const std::string& content) const {
  const std::string path = Abs(relative);
  const std::string plain = path + ".hvxkit-plain";
  // Cutting off the root leaves a path with a leading slash, which Abs strips again inside Write.
  Write(plain.substr(m_path.size()), content);
  // With -n the header holds no file name or time stamp, so the bytes do not depend on when the
  // test runs; -f overwrites a leftover output file.
  const TRunResult result = Run("gzip", {"-n", "-f", plain});
  if (result.exitCode != 0)
    throw std::runtime_error("TTempTree: gzip failed for " + path + ": " + result.err);
  if (std::rename((plain + ".gz").c_str(), path.c_str()) != 0) Fail("cannot rename to", path);
}

void TTempTree::MakeDir(const std::string& relative) const {
  const std::string path = Abs(relative);
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) throw std::runtime_error("TTempTree: cannot create " + path + ": " + error.message());
}

// The target is stored as given and not moved below the root, so an absolute one points into the
// real file system.
void TTempTree::Symlink(const std::string& target, const std::string& relative) const {
  const std::string path = Abs(relative);
  MakeParents(path);
  if (symlink(target.c_str(), path.c_str()) != 0) Fail("cannot make the link", path);
}

void TTempTree::MakeFifo(const std::string& relative) const {
  const std::string path = Abs(relative);
  MakeParents(path);
  if (mkfifo(path.c_str(), 0644) != 0) Fail("cannot make the FIFO", path);
}

void TTempTree::Chmod(const std::string& relative, unsigned mode) const {
  const std::string path = Abs(relative);
  if (chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) Fail("cannot change the mode of", path);
}

}  // namespace hvxkit
