// TOSSpecific: file and process access on the real file system, below the host's root.
//
// Every operation reports itself to the host-call observer first, with the path or command as
// the plug-in spelled it, so that the test kit can record it or inject a failure before any
// system call is made. Paths in exception messages are also the plug-in's own spelling, so
// that messages do not depend on where a test or demo tree happens to live.
//
// What the plug-in may see, and how much of it:
// - Paths resolve inside the root as chroot would resolve them, one component at a time:
//   ".." stops at the root, link targets (absolute ones too) resolve inside it.
// - Files on pseudo file systems (proc, sysfs, ...) do not exist for the plug-in, judged by
//   the file system of what was opened, never by the name.
// - A symbolic link as the last component is followed only when root or the target's owner
//   owns it.
// - One file's text and one command's output are bounded by the read limit; a command runs in
//   its own process group under a time limit.
// Each refusal, and every failure that becomes an exception, is also written at Warning
// through the core logger.

#include "host/osaccess.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "host/hvxexception.h"
#include "host/logger.h"
#include "host/rootobject.h"
#include "hostcall.h"
#include "hostcontrol.h"
#include "hugepages.h"

extern char** environ;

namespace NQORHVX20 {

namespace {

// Addresses that agree modulo this many bytes compete in the first-level cache and the
// store buffer (4 KiB aliasing).
constexpr std::size_t kAliasingPeriod = 4096;
// Read size for streams of unknown length (command output); matches the pipe
// capacity asked for below.
constexpr std::size_t kReadChunk = std::size_t{1} << 20;
// The most that one read of a regular file asks for; the kernel gives at most 2 GiB - 4 KiB.
constexpr std::size_t kMaxFileRead = std::size_t{1} << 30;
// Regular files at least this large are read by kParallelReadThreads threads at once.
constexpr std::size_t kParallelReadMin = std::size_t{64} << 20;
constexpr std::size_t kParallelReadThreads = 4;
// The largest block in which the output of a stream of unknown length is gathered.
constexpr std::size_t kMaxStreamBlock = std::size_t{16} << 20;
// Requested pipe capacity for command output; fewer, larger reads. Failure is harmless.
constexpr int kPipeCapacity = 1 << 20;
// Symbolic links followed while resolving one path, as the kernel allows.
constexpr int kMaxLinks = 40;
// While a command runs, its output is waited for in slices of this length, so that its exit
// is noticed even while something else holds its output open.
constexpr std::chrono::milliseconds kExitPollSlice{50};

std::string& RootStorage() {
  static std::string root = "/";
  return root;
}

std::atomic<std::size_t> gReadLimit{0};  // 0: the default
std::atomic<std::int64_t> gSpawnTimeoutMs{kDefaultSpawnTimeout.count()};

std::string ErrnoText(int error) { return std::strerror(error); }

// Writes a refusal or failure of the host at Warning through the core logger.
void Warn(const std::string& message) {
  TRootObject::GetCoreLogger()->Log(ILogger::eWarning, message);
}

// Every failure that the host turns into an exception is also written at Warning.
[[noreturn]] void Fail(const std::string& message) {
  Warn(message);
  throw THVXException(message);
}

// "300 s", "0.25 s".
std::string SecondsText(std::chrono::milliseconds duration) {
  const auto ms = duration.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  char text[64];
  std::snprintf(text, sizeof text, "%.3g s", static_cast<double>(ms) / 1000.0);
  return text;
}

// Gives the buffer room for `bytes` in all, as a host failure when memory runs out, so that
// callers that contain THVXException also contain an impossible size.
void Reserve(std::string& buffer, std::size_t bytes, const std::string& what) {
  try {
    buffer.reserve(bytes);
  } catch (const std::exception&) {
    Fail("cannot read " + what + ": not enough memory for " + std::to_string(bytes) + " bytes");
  }
}

// The system sees a path only up to its first NUL byte, so a path holding one would name
// another file: such a path names nothing.
bool HoldsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

void RefuseNul(const std::string& text, const char* what) {
  if (HoldsNul(text))
    Fail(std::string("cannot use ") + what + " " + text + ": it holds a NUL byte");
}

class TFd {
 public:
  explicit TFd(int fd = -1) : m_fd(fd) {}
  ~TFd() { Close(); }
  TFd(TFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  TFd& operator=(TFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.m_fd, -1));
    return *this;
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return m_fd; }
  // Gives up the descriptor without closing it.
  int Release() { return std::exchange(m_fd, -1); }
  void Reset(int fd) {
    Close();
    m_fd = fd;
  }
  void Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd;
};

const char* FileTypeText(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// ---- Pseudo file systems

// The file systems that hold no files for the plug-in, by their statfs magic numbers.
// devtmpfs reports the magic number of tmpfs (or ramfs) and is told apart through the mount
// table.
struct TPseudoFileSystem {
  unsigned long magic;
  const char* name;
};
constexpr TPseudoFileSystem kPseudoFileSystems[] = {
    {0x9fa0, "proc"},         {0x62656572, "sysfs"},     {0x1cd1, "devpts"},
    {0x64626720, "debugfs"},  {0x74726163, "tracefs"},   {0x73636673, "securityfs"},
    {0x27e0eb, "cgroup"},     {0x63677270, "cgroup2"},   {0xcafe4a11, "bpf"},
    {0x62656570, "configfs"}, {0x6165676c, "pstore"},    {0xde5e81e4, "efivarfs"},
    {0x19800202, "mqueue"},   {0x958458f6, "hugetlbfs"}, {0x65735543, "fusectl"},
};
constexpr unsigned long kTmpfsMagic = 0x01021994;
constexpr unsigned long kRamfsMagic = 0x858458f6;

// Whether the mount of device `device` is a devtmpfs, from the mount table; remembered per
// device, since the table is long and the answer lasts as long as the mount.
bool IsDevtmpfs(dev_t device) {
  static std::mutex mutex;
  static auto* known = new std::map<dev_t, bool>;
  std::lock_guard<std::mutex> lock(mutex);
  auto found = known->find(device);
  if (found != known->end()) return found->second;
  const std::string id = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  bool devtmpfs = false;
  std::ifstream table("/proc/self/mountinfo");
  for (std::string line; std::getline(table, line);) {
    // "ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [FIELDS...] - TYPE SOURCE OPTIONS"
    std::istringstream fields(line);
    std::string mountId, parent, numbers;
    fields >> mountId >> parent >> numbers;
    if (numbers != id) continue;
    const std::size_t separator = line.find(" - ");
    if (separator == std::string::npos) continue;
    std::istringstream rest(line.substr(separator + 3));
    std::string type;
    rest >> type;
    devtmpfs = type == "devtmpfs";
    break;
  }
  known->emplace(device, devtmpfs);
  return devtmpfs;
}

// The name of the pseudo file system that holds the open file `fd`, whose device is
// `device`, or null for a file system that holds files. Every pseudo file system has an
// anonymous device (major number 0), so a file on a block device is settled without asking
// the file system, which costs a summing of per-CPU counters on ext4.
const char* PseudoFileSystemOf(int fd, dev_t device) {
  if (major(device) != 0) return nullptr;
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return nullptr;
  const auto magic = static_cast<unsigned long>(fs.f_type);
  if (magic == kTmpfsMagic || magic == kRamfsMagic) {
    if (IsDevtmpfs(device)) return "devtmpfs";
    if (magic == kTmpfsMagic) return nullptr;
  }
  for (const TPseudoFileSystem& pseudo : kPseudoFileSystems) {
    if (pseudo.magic == magic) return pseudo.name;
  }
  return nullptr;
}

std::string PseudoCause(const char* fileSystem) {
  return std::string("it lies on ") + fileSystem + ", a pseudo file system, which holds no files";
}

// ---- Resolution inside the root

// Splits a path or link target into its components in front of `pending`, empty ones
// dropped; a final slash leaves a "." so that what comes before it must be a directory.
void PushComponents(const std::string& text, std::deque<std::string>& pending) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (!parts.empty() && text.back() == '/') parts.emplace_back(".");
  pending.insert(pending.begin(), parts.begin(), parts.end());
}

// The target of the link `name` in directory `dir`, or false with errno set.
bool ReadLink(int dir, const std::string& name, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t length = ::readlinkat(dir, name.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The root directory, opened at the first resolution after SetFileRoot named it and kept open
// until the root is set again: paths resolve against the directory that stood there then, as
// a process's root stays the directory it changed its root to. A root that cannot be opened
// is tried again by the next resolution.
std::mutex& RootMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<const TFd>& RootFdStorage() {
  static std::shared_ptr<const TFd> root;
  return root;
}

std::shared_ptr<const TFd> OpenRoot(int& error) {
  std::lock_guard<std::mutex> lock(RootMutex());
  std::shared_ptr<const TFd>& root = RootFdStorage();
  if (!root) {
    const int fd = ::open(RootStorage().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      return nullptr;
    }
    root = std::make_shared<const TFd>(fd);
  }
  return root;
}

// Whether a path may be resolved by the kernel in one call; cleared for good when the
// kernel (or a system-call filter) does not offer that call.
std::atomic<bool> gKernelResolution{true};

// The directory that the kernel resolved last on this thread, kept while a TPathCacheScope
// lives on it.
struct sDirectoryCache {
  int scopes = 0;
  std::shared_ptr<const TFd> root;  // the root it was resolved under
  std::string path;                 // its path as the caller spelled it
  std::shared_ptr<const TFd> dir;
};
thread_local sDirectoryCache tDirectoryCache;

// Where a path leads below the root.
struct TResolved {
  int error = 0;  // 0 when the entry exists, else why not (ENOENT, ENOTDIR, ELOOP, ...)
  std::shared_ptr<const TFd> root;          // held while `parent` may be the root's descriptor
  TFd ownParent;                            // the parent when it is a directory below the root
  std::shared_ptr<const TFd> cachedParent;  // or that, when it came from the cache
  int parent = -1;     // the directory that holds the entry (an O_PATH descriptor)
  std::string name;    // the entry's name in it; "." for that directory itself
  struct stat st {};   // the entry itself (never a link when error is 0)
  std::string inside;  // the entry's resolved path inside the root, as far as it got; set
                       // only when asked for
  // The links that the last component went through, with their owners, in order.
  std::vector<std::pair<std::string, uid_t>> lastLinks;
};

std::string JoinInside(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) path += "/" + name;
  return path.empty() ? "/" : path;
}

// Resolves `path` with one openat2 call for its directory (RESOLVE_IN_ROOT: ".." stops at the
// root and link targets, absolute ones too, resolve inside it, exactly as the walk below
// does; magic links refused) and one status of its last component, when that settles it: the
// last component is a plain name that is missing or no link. Returns false for everything
// else (a final link, whose owner counts; ".", "..", a final slash; any failure of the
// kernel's walk), which the walk then answers with its own causes.
bool ResolveByKernel(const std::string& path, TResolved& result) {
  if (!gKernelResolution.load(std::memory_order_relaxed)) return false;
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const char* const name = path.c_str() + nameStart;
  if (*name == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  int parent = result.root->Get();
  TFd dir;
  std::shared_ptr<const TFd> cachedDir;
  if (slash != std::string::npos && path.find_first_not_of('/') < slash) {
    const std::string_view dirPath(path.data(), slash);
    sDirectoryCache& cache = tDirectoryCache;
    if (cache.scopes > 0 && cache.dir && cache.root == result.root && cache.path == dirPath) {
      cachedDir = cache.dir;
      parent = cachedDir->Get();
    } else {
      struct open_how how {};
      how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
      how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
      std::string dirText(dirPath);
      const long fd = ::syscall(SYS_openat2, parent, dirText.c_str(), &how, sizeof how);
      if (fd < 0) {
        const int error = errno;
        if (error == ENOSYS || error == EPERM || error == EINVAL || error == E2BIG)
          gKernelResolution.store(false, std::memory_order_relaxed);
        return false;
      }
      dir.Reset(static_cast<int>(fd));
      parent = dir.Get();
      if (cache.scopes > 0) {
        try {
          cache.dir.reset();
          cache.path = std::move(dirText);
          auto held = std::make_shared<TFd>();
          held->Reset(dir.Release());
          cachedDir = std::move(held);
          cache.dir = cachedDir;
          cache.root = result.root;
        } catch (const std::exception&) {
          // Memory that runs out costs only the caching: the cache stays empty.
        }
      }
    }
  }
  struct stat st;
  if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return false;
    result.error = ENOENT;
    return true;
  }
  if (S_ISLNK(st.st_mode)) return false;
  result.ownParent = std::move(dir);
  result.cachedParent = std::move(cachedDir);
  result.parent = parent;
  result.name = name;
  result.st = st;
  return true;
}

// Resolves `path` inside the root as chroot would, one component at a time with openat and
// readlinkat: ".." stops at the root, an absolute link target starts again at the root, a
// relative path starts at the root too. Directories on the way are held open, so that what
// is finally opened through `parent` is what the walk found.
void WalkInside(const std::string& path, TResolved& result) {
  const int root = result.root->Get();
  std::vector<TFd> dirs;  // the directories below the root that lead to where the walk is
  std::vector<std::string> names;
  auto current = [&]() { return dirs.empty() ? root : dirs.back().Get(); };
  auto stop = [&](int error, const std::string& name, const std::deque<std::string>& left) {
    result.error = error;
    std::vector<std::string> all = names;
    all.push_back(name);
    all.insert(all.end(), left.begin(), left.end());
    result.inside = JoinInside(all);
  };
  std::deque<std::string> pending;
  PushComponents(path, pending);
  int links = 0;
  std::string final = ".";
  bool finalKnown = false;  // result.st already holds the final entry's status
  while (!pending.empty()) {
    std::string name = std::move(pending.front());
    pending.pop_front();
    const bool last = pending.empty();
    if (name == "." || name == "..") {
      if (name == ".." && !dirs.empty()) {
        dirs.pop_back();
        names.pop_back();
      }
      final = ".";
      continue;
    }
    if (!last) {
      // Most components on the way are plain directories, which this one call settles;
      // anything else (a link, a missing entry, a file) is looked at below.
      TFd dir(::openat(current(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (dir.Get() >= 0) {
        dirs.push_back(std::move(dir));
        names.push_back(std::move(name));
        continue;
      }
    }
    struct stat st;
    if (::fstatat(current(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      stop(errno, name, pending);
      return;
    }
    if (S_ISLNK(st.st_mode)) {
      std::string target;
      if (++links > kMaxLinks) {
        stop(ELOOP, name, pending);
        return;
      }
      if (!ReadLink(current(), name, target)) {
        stop(errno, name, pending);
        return;
      }
      if (last) {
        std::vector<std::string> at = names;
        at.push_back(name);
        result.lastLinks.emplace_back(JoinInside(at), st.st_uid);
      }
      if (!target.empty() && target.front() == '/') {
        dirs.clear();
        names.clear();
      }
      PushComponents(target, pending);
      final = ".";
      continue;
    }
    if (last) {
      final = name;
      result.st = st;
      finalKnown = true;
      break;
    }
    if (!S_ISDIR(st.st_mode)) {
      stop(ENOTDIR, name, pending);
      return;
    }
    TFd dir(::openat(current(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.Get() < 0) {
      stop(errno, name, pending);
      return;
    }
    dirs.push_back(std::move(dir));
    names.push_back(std::move(name));
  }
  if (!finalKnown && ::fstatat(current(), final.c_str(), &result.st, AT_SYMLINK_NOFOLLOW) != 0) {
    stop(errno, final, {});
    return;
  }
  if (final != ".") names.push_back(final);
  result.inside = JoinInside(names);
  result.name = std::move(final);
  if (dirs.empty()) {
    result.parent = root;
  } else {
    result.ownParent = std::move(dirs.back());
    result.parent = result.ownParent.Get();
  }
}

// Resolves `path` inside the root (see WalkInside); `wantInside`: the caller needs the resolved
// path inside the root, which only the walk gives.
TResolved Resolve(const std::string& path, bool wantInside = false) {
  TResolved result;
  result.root = OpenRoot(result.error);
  if (!result.root) {
    result.inside = path;
    return result;
  }
  if (!wantInside && ResolveByKernel(path, result)) return result;
  WalkInside(path, result);
  return result;
}

// The resolved entry's path in the real file system: the root joined with its path inside.
std::string HostPath(const std::string& inside) {
  const std::string& root = RootStorage();
  if (root == "/") return inside;
  return inside == "/" ? root : root + inside;
}

// Why the links of the last component may not be followed to a file of `owner`, or "": a
// link is followed only when root or the owner of its target owns it.
std::string DistrustedLinkCause(const TResolved& resolved, uid_t owner) {
  for (const auto& [link, linkOwner] : resolved.lastLinks) {
    if (linkOwner != 0 && linkOwner != owner) {
      return "the symbolic link " + link + " is owned by uid " + std::to_string(linkOwner) +
             " and its target by uid " + std::to_string(owner) +
             "; a link is followed only when owned by root or by its target's owner";
    }
  }
  return std::string();
}

// Why the plug-in may not see the entry that `resolved` found, or "": a link it may not
// follow, or a pseudo file system. The entry is opened without following anything, when its
// status from the resolution does not settle the question already.
std::string RefusalCause(const TResolved& resolved) {
  if (resolved.lastLinks.empty() && major(resolved.st.st_dev) != 0) return std::string();
  TFd entry(::openat(resolved.parent, resolved.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st = resolved.st;
  if (!resolved.lastLinks.empty()) {
    // The owner of the link's target, as it is now.
    if (entry.Get() >= 0) ::fstat(entry.Get(), &st);
    std::string cause = DistrustedLinkCause(resolved, st.st_uid);
    if (!cause.empty()) return cause;
  }
  if (entry.Get() >= 0) {
    if (const char* pseudo = PseudoFileSystemOf(entry.Get(), st.st_dev)) return PseudoCause(pseudo);
  }
  return std::string();
}

// Whether `path` names an entry of the kind that `wanted` accepts which the plug-in may see;
// a refusal of such an entry is written at Warning.
bool Visible(const std::string& path, bool (*wanted)(mode_t)) {
  if (path.empty() || HoldsNul(path)) return false;
  TResolved resolved = Resolve(path);
  if (resolved.error != 0 || !wanted(resolved.st.st_mode)) return false;
  const std::string cause = RefusalCause(resolved);
  if (cause.empty()) return true;
  Warn("ignoring " + path + ": " + cause);
  return false;
}

bool IsRegular(mode_t mode) { return S_ISREG(mode); }
bool IsDirectory(mode_t mode) { return S_ISDIR(mode); }

// Opens the resolved entry with `flags` (never following a link) and checks that it is
// still of the kind the walk found and that the plug-in may see it; `prefix` begins every
// message ("cannot read PATH"). `st` receives the opened file's status.
TFd OpenResolved(const TResolved& resolved, int flags, const std::string& prefix, struct stat& st) {
  TFd fd(::openat(resolved.parent, resolved.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
  if (fd.Get() < 0) Fail(prefix + ": " + ErrnoText(errno));
  if (::fstat(fd.Get(), &st) != 0) Fail(prefix + ": " + ErrnoText(errno));
  if ((st.st_mode & S_IFMT) != (resolved.st.st_mode & S_IFMT)) {
    Fail(prefix + ": it changed while it was opened");
  }
  std::string cause = DistrustedLinkCause(resolved, st.st_uid);
  if (!cause.empty()) Fail(prefix + ": " + cause);
  if (const char* pseudo = PseudoFileSystemOf(fd.Get(), st.st_dev))
    Fail(prefix + ": " + PseudoCause(pseudo));
  return fd;
}

// ---- Reading

// Huge-page advice (hugepages.h) for the whole storage of a string.
void AdviseBufferHugePages(std::string& buffer) {
  AdviseHugePages(buffer.data(), buffer.capacity());
}

[[noreturn]] void ThrowReadError(int error, const std::string& what) {
  Fail("cannot read " + what + ": " + ErrnoText(error));
}

[[noreturn]] void ThrowRunError(int error, const std::string& command) {
  Fail("cannot run " + command + ": " + ErrnoText(error));
}

// One block of ReadStream, mapped straight from the system and given back as soon as it is
// dropped, whatever the general allocator keeps of what is freed (hvxhost keeps everything).
class TStreamBlock {
 public:
  TStreamBlock(std::size_t size, const std::string& what, std::size_t total) : m_size(size) {
    void* mapped = ::mmap(nullptr, size + kAliasingPeriod, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
      Fail("cannot read " + what + ": not enough memory for " + std::to_string(total + size) +
           " bytes");
    }
    m_mapping = static_cast<char*>(mapped);
    AdviseHugePages(Data(), m_size);
  }
  TStreamBlock(TStreamBlock&& other) noexcept
      : m_mapping(std::exchange(other.m_mapping, nullptr)),
        m_size(other.m_size),
        m_used(other.m_used) {}
  TStreamBlock& operator=(TStreamBlock&&) = delete;
  TStreamBlock(const TStreamBlock&) = delete;
  TStreamBlock& operator=(const TStreamBlock&) = delete;
  ~TStreamBlock() { Release(); }

  void Release() {
    if (m_mapping != nullptr) ::munmap(m_mapping, m_size + kAliasingPeriod);
    m_mapping = nullptr;
  }
  // The data begin half an aliasing period into the mapping (see ReadStream).
  char* Data() const { return m_mapping + kAliasingPeriod / 2; }
  std::size_t Size() const { return m_size; }
  std::size_t Used() const { return m_used; }
  void AddUsed(std::size_t bytes) { m_used += bytes; }

 private:
  char* m_mapping = nullptr;
  std::size_t m_size;
  std::size_t m_used = 0;
};

// Reads a non-blocking stream of unknown length (command output) to its end, `limit` bytes
// at the most: one byte more raises. After every read `goOn` is asked whether to go on, told
// whether the read found nothing (it then waits for more); when it answers false the stream
// ends there.
//
// The bytes are read straight into blocks of growing size that are mapped but never
// zero-filled, and at the end copied once into a result of its size, each block
// released as soon as it is copied, so that the peak is the output plus one block. Growing
// one string by doubling instead touches about twice the output in fresh memory and holds up
// to twice the output at once (a rotated log of 256 MiB came to a peak of 528 MiB that way).
// Each block's data begins half an aliasing period into its mapping: large allocations,
// the result's among them, all begin at the same offset within a page, and a copy between
// two addresses alike in their low twelve bits stalls on 4 KiB aliasing.
std::string ReadStream(int fd, const std::string& what, std::size_t limit,
                       const std::function<bool(bool wouldBlock)>& goOn) {
  std::vector<TStreamBlock> blocks;
  std::size_t total = 0;
  std::size_t nextSize = kReadChunk;
  for (;;) {
    if (blocks.empty() || blocks.back().Used() == blocks.back().Size()) {
      blocks.emplace_back(nextSize, what, total);
      nextSize = std::min(nextSize * 2, kMaxStreamBlock);
    }
    // The branch above leaves at least one block.
    // cppcheck-suppress containerOutOfBounds
    TStreamBlock& block = blocks.back();
    // Never more than one byte past the limit, which is enough to tell that it was passed.
    const std::size_t room = block.Size() - block.Used();
    const std::size_t allowed = limit - total;
    ssize_t got = ::read(fd, block.Data() + block.Used(), allowed < room ? allowed + 1 : room);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!goOn(true)) break;
        continue;
      }
      ThrowReadError(errno, what);
    }
    if (got == 0) break;
    block.AddUsed(static_cast<std::size_t>(got));
    total += static_cast<std::size_t>(got);
    if (total > limit) {
      Fail("cannot read " + what + ": it passed the read limit of " + std::to_string(limit) +
           " bytes; the command's process group is killed");
    }
    if (!goOn(false)) break;
  }
  // One byte of room past the output, as for a file's text (see ReadRegularFile).
  std::string result;
  Reserve(result, total + 1, what);
  AdviseBufferHugePages(result);
  for (TStreamBlock& block : blocks) {
    result.append(block.Data(), block.Used());
    block.Release();
  }
  return result;
}

// A piece [from, to) of a file to read, the bytes read of it and the read's error, if any.
struct sFilePiece {
  std::size_t from = 0;
  std::size_t to = 0;
  std::size_t got = 0;
  int error = 0;
};

// Reads a piece of the regular file open as fd into `data` (which stands for offset 0) with
// pread, which leaves the descriptor's offset alone, so that several pieces can be read at
// once. Stops early at the end of the file.
void ReadFilePiece(int fd, char* data, sFilePiece& piece) noexcept {
  std::size_t at = piece.from;
  while (at < piece.to) {
    const ssize_t got =
        ::pread(fd, data + at, std::min(piece.to - at, kMaxFileRead), static_cast<off_t>(at));
    if (got < 0) {
      if (errno == EINTR) continue;
      piece.error = errno;
      break;
    }
    if (got == 0) break;
    at += static_cast<std::size_t>(got);
  }
  piece.got = at - piece.from;
}

// Reads the first `size` bytes of the regular file open as fd into `data`; returns the bytes
// read, which are fewer only when the file ended sooner, or sets `error`. A large file is read
// in pieces by several threads at once: most of the cost of a large read is the kernel's
// zero-filling of the fresh pages and its copy into them, which one core does at about half
// the pace of a read into memory already in use. The result is what one read from the start
// gives: the bytes up to the end of the first piece that came short.
std::size_t ReadFileInto(int fd, char* data, std::size_t size, int& error) noexcept {
  std::size_t threads = 1;
  if (size >= kParallelReadMin) {
    threads = std::min<std::size_t>(kParallelReadThreads,
                                    std::max(1u, std::thread::hardware_concurrency()));
  }
  std::vector<sFilePiece> pieces;
  try {
    pieces.resize(threads);
  } catch (const std::exception&) {
    threads = 0;
  }
  if (threads <= 1) {
    sFilePiece whole{0, size};
    ReadFilePiece(fd, data, whole);
    error = whole.error;
    return whole.got;
  }
  // Pieces of whole huge pages, so that no page is filled by two threads.
  const std::size_t piece = (size / threads + kHugePageSize - 1) & ~(kHugePageSize - 1);
  for (std::size_t i = 0; i < threads; ++i) {
    pieces[i].from = std::min(size, i * piece);
    pieces[i].to = i + 1 == threads ? size : std::min(size, (i + 1) * piece);
  }
  std::vector<std::thread> helpers;
  for (std::size_t i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back(ReadFilePiece, fd, data, std::ref(pieces[i]));
    } catch (const std::exception&) {
      // No thread to spare: the calling thread reads the piece itself.
      ReadFilePiece(fd, data, pieces[i]);
    }
  }
  ReadFilePiece(fd, data, pieces[0]);
  for (std::thread& helper : helpers) helper.join();
  std::size_t total = 0;
  for (const sFilePiece& each : pieces) {
    total += each.got;
    if (each.error != 0) {
      error = each.error;
      return 0;
    }
    if (each.got < each.to - each.from) break;
  }
  return total;
}

// Reads the regular file open as fd, whose size at opening fstat gave as `size`, straight
// into a string of that size: bytes appended meanwhile are left for the next request, and a
// file that shrank yields what it still held. The string's storage is advised for huge pages
// before the first byte lands, and no byte of it is written before the read writes it. One
// byte of room is left past the text, so that a caller that ends it with a line feed does
// not copy the whole text into storage twice its size.
std::string ReadRegularFile(int fd, std::size_t size, const std::string& path) {
  std::string buffer;
  if (size == 0) return buffer;
  int error = 0;
  try {
    buffer.reserve(size + 1);
    // The operation must not throw: a failed read is raised once the string is settled.
    buffer.resize_and_overwrite(size, [fd, &error](char* data, std::size_t room) noexcept {
      AdviseHugePages(data, room);
      return ReadFileInto(fd, data, room, error);
    });
  } catch (const std::exception&) {
    Fail("cannot read " + path + ": not enough memory for " + std::to_string(size) + " bytes");
  }
  if (error != 0) ThrowReadError(error, path);
  return buffer;
}

// ---- Processes

// Moves a descriptor that landed on 0, 1 or 2 (the caller's standard streams were closed)
// above them, so that redirecting the child's standard streams cannot clobber it.
int AboveStandardStreams(int fd) {
  if (fd > STDERR_FILENO) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  int error = errno;
  ::close(fd);
  if (moved < 0) errno = error;
  return moved;
}

class TSpawnAttributes {
 public:
  TSpawnAttributes() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
  }
  ~TSpawnAttributes() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
  }
  TSpawnAttributes(const TSpawnAttributes&) = delete;
  TSpawnAttributes& operator=(const TSpawnAttributes&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// A started command, the leader of its own process group. When this object ends, whatever
// happened, the group is killed (what the command left running in it is no part of the
// result) and the command is reaped. Its exit is noticed without reaping it (WNOWAIT), so that
// its process id, and with it the group's, stays reserved until the group has been killed.
class TChild {
 public:
  using TClock = std::chrono::steady_clock;

  TChild(pid_t pid, std::string command, std::chrono::milliseconds timeout)
      : m_pid(pid),
        m_command(std::move(command)),
        m_timeout(timeout),
        m_deadline(TClock::now() + timeout) {}
  ~TChild() {
    KillGroup();
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  // Kills the command and everything in its process group (SIGKILL).
  void KillGroup() const {
    ::kill(-m_pid, SIGKILL);
    ::kill(m_pid, SIGKILL);
  }

  // Called after every read of the output, `wouldBlock` when nothing could be read; then it
  // waits until `fd` can be read. Raises when the command overstays its time limit (its group
  // killed), also while it writes. Answers false when the command has exited and its output
  // has still not ended after the drain time: the group is killed and the output ends there.
  bool GoOn(int fd, bool wouldBlock) {
    for (;;) {
      const TClock::time_point now = TClock::now();
      if (!m_exited && HasExited()) {
        m_exited = true;
        m_drainEnd = now + kSpawnDrainTime;
      }
      const TClock::time_point end = m_exited ? m_drainEnd : m_deadline;
      if (now >= end) {
        KillGroup();
        if (!m_exited) FailTimeout();
        Warn("the output of " + m_command + " had not ended " + SecondsText(kSpawnDrainTime) +
             " after the command exited: its process group was killed and the output ends there");
        return false;
      }
      if (!wouldBlock) return true;
      auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(end - now) +
                  std::chrono::milliseconds(1);
      if (!m_exited) wait = std::min(wait, kExitPollSlice);
      struct pollfd poller = {fd, POLLIN, 0};
      int ready = ::poll(&poller, 1, static_cast<int>(wait.count()));
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) ThrowRunError(errno, m_command);
    }
  }

  // After the output has ended: waits for the command's exit, within its time limit.
  void WaitForExit() {
    auto pause = std::chrono::microseconds(100);
    while (!m_exited) {
      if (HasExited()) {
        m_exited = true;
        break;
      }
      if (TClock::now() >= m_deadline) {
        KillGroup();
        FailTimeout();
      }
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(pause).count();
      const struct timespec nap = {static_cast<time_t>(ns / 1'000'000'000),
                                   static_cast<long>(ns % 1'000'000'000)};
      ::nanosleep(&nap, nullptr);
      pause = std::min<std::chrono::microseconds>(pause * 2, kExitPollSlice);
    }
  }

 private:
  bool HasExited() const {
    siginfo_t info;
    info.si_pid = 0;
    if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
      return errno == ECHILD;  // reaped by someone else: it has ended all the same
    return info.si_pid != 0;
  }

  [[noreturn]] void FailTimeout() const {
    Fail("cannot run " + m_command + ": it ran past the time limit of " + SecondsText(m_timeout) +
         "; its process group was killed");
  }

  pid_t m_pid;
  std::string m_command;
  std::chrono::milliseconds m_timeout;
  TClock::time_point m_deadline;
  TClock::time_point m_drainEnd;
  bool m_exited = false;
};

// Whether a command's argument names a file: an absolute path, or a relative one spelt as
// such ("./-name", "../x"). Such an argument is resolved inside the root; any other (an
// option, a word, a script) reaches the command as it stands.
bool IsPathArgument(const std::string& argument) {
  return !argument.empty() &&
         (argument.front() == '/' || argument.rfind("./", 0) == 0 || argument.rfind("../", 0) == 0);
}

// The path in the real file system for a command's file argument, resolved inside the root
// as the plug-in's own paths are. An entry that the plug-in may not see is refused; one that
// does not exist is handed on mapped as far as the walk got, for the command to report.
std::string MapPathArgument(const std::string& argument, const std::string& command) {
  TResolved resolved = Resolve(argument, /*wantInside=*/true);
  if (resolved.error == 0) {
    const std::string cause = RefusalCause(resolved);
    if (!cause.empty()) Fail("cannot run " + command + " on " + argument + ": " + cause);
  }
  return HostPath(resolved.inside);
}

}  // namespace

TPathCacheScope::TPathCacheScope() { ++tDirectoryCache.scopes; }

TPathCacheScope::~TPathCacheScope() {
  sDirectoryCache& cache = tDirectoryCache;
  if (--cache.scopes > 0) return;
  cache.dir.reset();
  cache.root.reset();
  cache.path.clear();
}

void SetFileRoot(std::string root) {
  if (root.empty()) root = "/";
  if (root.front() != '/') {
    // A relative root is fixed against the current directory now, so that a later change of
    // directory does not move it.
    std::vector<char> cwd(4096);
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
      int error = errno;
      if (error != ERANGE) {
        throw THVXException("cannot resolve root " + root + ": " + ErrnoText(error));
      }
      cwd.resize(cwd.size() * 2);
    }
    std::string base = cwd.data();
    if (base.back() != '/') base.push_back('/');
    root = base + root;
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::lock_guard<std::mutex> lock(RootMutex());
  RootStorage() = std::move(root);
  RootFdStorage().reset();
}

const std::string& GetFileRoot() { return RootStorage(); }

void SetKernelPathResolution(bool enabled) { gKernelResolution.store(enabled); }
bool GetKernelPathResolution() { return gKernelResolution.load(); }

std::size_t DefaultReadLimit() {
  static const std::size_t limit = [] {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(pages) / 2 * static_cast<std::size_t>(pageSize);
  }();
  return limit;
}

void SetReadLimit(std::size_t bytes) { gReadLimit = bytes; }

std::size_t GetReadLimit() {
  const std::size_t limit = gReadLimit;
  return limit == 0 ? DefaultReadLimit() : limit;
}

void SetSpawnTimeout(std::chrono::milliseconds timeout) {
  gSpawnTimeoutMs = timeout.count() > 0 ? timeout.count() : kDefaultSpawnTimeout.count();
}

std::chrono::milliseconds GetSpawnTimeout() {
  return std::chrono::milliseconds(gSpawnTimeoutMs.load());
}

bool TOSSpecific::FileExists(std::string path) {
  ObserveHostCall("TOSSpecific::FileExists", path);
  return Visible(path, IsRegular);
}

bool TOSSpecific::DirExists(std::string path) {
  ObserveHostCall("TOSSpecific::DirExists", path);
  return Visible(path, IsDirectory);
}

std::vector<std::string> TOSSpecific::ListDir(std::string path) {
  ObserveHostCall("TOSSpecific::ListDir", path);
  const std::string prefix = "cannot list directory " + (path.empty() ? "\"\"" : path);
  if (path.empty()) Fail(prefix + ": empty path");
  RefuseNul(path, "directory");
  TResolved resolved = Resolve(path);
  if (resolved.error != 0) Fail(prefix + ": " + ErrnoText(resolved.error));
  if (!S_ISDIR(resolved.st.st_mode)) Fail(prefix + ": " + ErrnoText(ENOTDIR));
  struct stat st;
  TFd fd = OpenResolved(resolved, O_RDONLY | O_DIRECTORY, prefix, st);
  DIR* dir = ::fdopendir(fd.Get());
  if (dir == nullptr) Fail(prefix + ": " + ErrnoText(errno));
  fd.Release();  // the stream owns it now
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      int error = errno;
      if (error == 0) break;
      ::closedir(dir);
      Fail(prefix + ": " + ErrnoText(error));
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  // std::string's ordering compares as unsigned bytes (char_traits<char>::compare uses
  // memcmp), which is the byte order the listing promises.
  std::sort(names.begin(), names.end());
  return names;
}

std::string TOSSpecific::CaptureFile(std::string path) {
  ObserveHostCall("TOSSpecific::CaptureFile", path);
  if (path.empty()) Fail("cannot read \"\": empty path");
  RefuseNul(path, "file");
  const std::string prefix = "cannot read " + path;
  TResolved resolved = Resolve(path);
  if (resolved.error != 0) Fail(prefix + ": " + ErrnoText(resolved.error));
  // Refused before it is opened: opening a device or a FIFO may have effects of its own.
  if (!S_ISREG(resolved.st.st_mode)) {
    Fail(prefix + ": " + FileTypeText(resolved.st.st_mode) + ", not a regular file");
  }
  // O_NONBLOCK: should the entry have become a FIFO meanwhile, opening it must not wait.
  struct stat st;
  TFd fd = OpenResolved(resolved, O_RDONLY | O_NONBLOCK, prefix, st);
  const auto size = static_cast<std::size_t>(st.st_size);
  const std::size_t limit = GetReadLimit();
  if (size > limit) {
    Fail(prefix + ": its " + std::to_string(size) + " bytes pass the read limit of " +
         std::to_string(limit) + " bytes");
  }
  return ReadRegularFile(fd.Get(), size, path);
}

std::string TOSSpecific::SpawnProcess(std::string command, std::vector<std::string> arguments) {
  ObserveHostCall("TOSSpecific::SpawnProcess", command);
  RefuseNul(command, "command");
  for (const std::string& argument : arguments) RefuseNul(argument, "argument");
  for (std::string& argument : arguments) {
    if (IsPathArgument(argument)) argument = MapPathArgument(argument, command);
  }
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(command.data());
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) ThrowRunError(errno, command);
  TFd readEnd(AboveStandardStreams(ends[0]));
  int readError = errno;
  TFd writeEnd(AboveStandardStreams(ends[1]));
  if (readEnd.Get() < 0) ThrowRunError(readError, command);
  if (writeEnd.Get() < 0) ThrowRunError(errno, command);
  ::fcntl(readEnd.Get(), F_SETPIPE_SZ, kPipeCapacity);
  // The host's end does not block, so that waits for output keep to the time limits.
  if (::fcntl(readEnd.Get(), F_SETFL, O_NONBLOCK) != 0) ThrowRunError(errno, command);

  // The child gets /dev/null as standard input, the pipe as standard output and /dev/null as
  // standard error: the host's standard error carries only log lines, and a command's
  // complaints are no part of its result. Both pipe ends are close-on-exec, so the child
  // keeps only its standard output copy and end of file arrives when it exits.
  TSpawnAttributes spawn;
  ::posix_spawn_file_actions_adddup2(&spawn.actions, writeEnd.Get(), STDOUT_FILENO);
  ::posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&spawn.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The child starts with no blocked signals and the default SIGPIPE action, whatever the
  // host has set for itself, as the leader of a process group of its own, so that it can be
  // killed together with whatever it starts.
  sigset_t empty;
  sigemptyset(&empty);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  ::posix_spawnattr_setsigmask(&spawn.attributes, &empty);
  ::posix_spawnattr_setsigdefault(&spawn.attributes, &defaults);
  ::posix_spawnattr_setpgroup(&spawn.attributes, 0);
  ::posix_spawnattr_setflags(
      &spawn.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  pid_t pid = -1;
  // glibc reports a failed exec (e.g. command not found) through the return value.
  int rc = ::posix_spawnp(&pid, command.c_str(), &spawn.actions, &spawn.attributes, argv.data(),
                          environ);
  if (rc != 0) ThrowRunError(rc, command);
  writeEnd.Close();

  // Whatever leaves this scope, the child is reaped, its group killed unless it had ended.
  TChild child(pid, command, GetSpawnTimeout());
  const int fd = readEnd.Get();
  std::string output =
      ReadStream(fd, "the output of " + command, GetReadLimit(),
                 [&child, fd](bool wouldBlock) { return child.GoOn(fd, wouldBlock); });
  readEnd.Close();
  child.WaitForExit();
  return output;
}

}  // namespace NQORHVX20
