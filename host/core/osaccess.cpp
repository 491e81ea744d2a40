// TOSSpecific: file and process access on the real file system, below the host's root.
//
// Every operation reports itself to the host-call observer first, with the path or command as
// the plug-in spelled it, so that the test kit can record it or inject a failure before any
// system call is made. Paths in exception messages are also the plug-in's own spelling, so
// that messages do not depend on where a test or demo tree happens to live.

#include "host/osaccess.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "host/hvxexception.h"
#include "hostcontrol.h"
#include "hugepages.h"

extern char** environ;

namespace NQORHVX20 {

namespace {

// Addresses that agree modulo this many bytes compete in the first-level cache and the
// store buffer (4 KiB aliasing).
constexpr std::size_t kAliasingPeriod = 4096;
// Read size for streams of unknown length (command output, /proc files); matches the pipe
// capacity asked for below.
constexpr std::size_t kReadChunk = std::size_t{1} << 20;
// The largest block in which the output of a stream of unknown length is gathered.
constexpr std::size_t kMaxStreamBlock = std::size_t{16} << 20;
// Requested pipe capacity for command output; fewer, larger reads. Failure is harmless.
constexpr int kPipeCapacity = 1 << 20;

std::string& RootStorage() {
  static std::string root = "/";
  return root;
}

std::string ErrnoText(int error) { return std::strerror(error); }

// Gives the buffer room for `bytes` in all, as a host failure when memory runs out, so that
// callers that contain THVXException also contain an impossible size.
void Reserve(std::string& buffer, std::size_t bytes, const std::string& what) {
  try {
    buffer.reserve(bytes);
  } catch (const std::exception&) {
    throw THVXException("cannot read " + what + ": not enough memory for " + std::to_string(bytes) +
                        " bytes");
  }
}

// The path below the root: the root joined with the path without its leading slashes, so
// that absolute and relative paths alike land inside the root.
std::string MapPath(const std::string& path) {
  const std::string& root = RootStorage();
  std::size_t start = path.find_first_not_of('/');
  if (start == std::string::npos) return root;
  std::string mapped;
  mapped.reserve(root.size() + 1 + path.size() - start);
  mapped = root;
  if (mapped.back() != '/') mapped.push_back('/');
  mapped.append(path, start, std::string::npos);
  return mapped;
}

// The system sees a path only up to its first NUL byte, so a path holding one would name
// another file: such a path names nothing.
bool HoldsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

void RefuseNul(const std::string& text, const char* what) {
  if (HoldsNul(text))
    throw THVXException(std::string("cannot use ") + what + " " + text + ": it holds a NUL byte");
}

bool StatMapped(const std::string& path, struct stat& st) {
  if (path.empty() || HoldsNul(path)) return false;
  return ::stat(MapPath(path).c_str(), &st) == 0;
}

class TFd {
 public:
  explicit TFd(int fd = -1) : m_fd(fd) {}
  ~TFd() { Close(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return m_fd; }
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

// Huge-page advice (hugepages.h) for the whole storage of a string.
void AdviseBufferHugePages(std::string& buffer) {
  AdviseHugePages(buffer.data(), buffer.capacity());
}

[[noreturn]] void ThrowReadError(int error, const std::string& what) {
  throw THVXException("cannot read " + what + ": " + ErrnoText(error));
}

[[noreturn]] void ThrowRunError(int error, const std::string& command) {
  throw THVXException("cannot run " + command + ": " + ErrnoText(error));
}

// Appends everything left to read from fd to `buffer`. Reads go through one reused chunk of
// `chunkSize` bytes and the buffer grows geometrically by reservation only, so that no byte
// of fresh memory is touched that does not receive data.
//
// The chunk is placed anew for every read so that it begins half an aliasing period away,
// in the low twelve address bits, from where its bytes land in the buffer. Large allocations
// all begin at the same offset within a page, and a copy between two addresses alike in
// those bits stalls on 4 KiB aliasing: measured on a 1 GiB file, 0.9 s instead of 0.3 s.
void AppendToEnd(int fd, std::string& buffer, const std::string& what,
                 std::size_t chunkSize = kReadChunk) {
  std::unique_ptr<char[]> room(new char[chunkSize + kAliasingPeriod]);
  const auto roomStart = reinterpret_cast<std::uintptr_t>(room.get());
  for (;;) {
    const auto landing = reinterpret_cast<std::uintptr_t>(buffer.data()) + buffer.size();
    char* chunk =
        room.get() + ((landing + kAliasingPeriod / 2 - roomStart) & (kAliasingPeriod - 1));
    ssize_t got = ::read(fd, chunk, chunkSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowReadError(errno, what);
    }
    if (got == 0) return;
    std::size_t needed = buffer.size() + static_cast<std::size_t>(got);
    if (needed > buffer.capacity()) {
      Reserve(buffer, std::max({needed, buffer.capacity() * 2, kReadChunk}), what);
      AdviseBufferHugePages(buffer);
    }
    buffer.append(chunk, static_cast<std::size_t>(got));
  }
}

// One block of ReadStream, mapped straight from the system and given back as soon as it is
// dropped, whatever the general allocator keeps of what is freed (hvxhost keeps everything).
class TStreamBlock {
 public:
  TStreamBlock(std::size_t size, const std::string& what, std::size_t total) : m_size(size) {
    void* mapped = ::mmap(nullptr, size + kAliasingPeriod, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
      throw THVXException("cannot read " + what + ": not enough memory for " +
                          std::to_string(total + size) + " bytes");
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

// Reads a stream of unknown length (command output, files whose size is unknown) to its end.
// The bytes are read straight into blocks of growing size that are mapped but never
// zero-filled, and at the end copied once into a result of the exact size, each block
// released as soon as it is copied, so that the peak is the output plus one block. Growing
// one string by doubling instead touches about twice the output in fresh memory and holds up
// to twice the output at once (a rotated log of 256 MiB came to a peak of 528 MiB that way).
// Each block's data begins half an aliasing period into its mapping: large allocations,
// the result's among them, all begin at the same offset within a page (see AppendToEnd).
std::string ReadStream(int fd, const std::string& what) {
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
    ssize_t got = ::read(fd, block.Data() + block.Used(), block.Size() - block.Used());
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowReadError(errno, what);
    }
    if (got == 0) break;
    block.AddUsed(static_cast<std::size_t>(got));
    total += static_cast<std::size_t>(got);
  }
  std::string result;
  Reserve(result, total, what);
  AdviseBufferHugePages(result);
  for (TStreamBlock& block : blocks) {
    result.append(block.Data(), block.Used());
    block.Release();
  }
  return result;
}

// Reads a regular file whose size fstat gave as `expected` into one buffer reserved for that
// size (one byte more, so that the read that meets the end of file needs no growth), then on
// to the end of file should the file have grown meanwhile; a file that shrank yields what it
// still held. The bytes pass through the chunk of AppendToEnd rather than being read
// straight into the buffer: sizing a std::string first zero-fills every fresh page, and the
// kernel's copy into pages that have left the cache costs more than a copy whose first touch
// of each fresh page is the copy itself (1 GiB from the page cache: 0.3 s against 0.6-0.9 s
// read straight in; cat takes 0.12 s).
std::string ReadRegularFile(int fd, std::size_t expected, const std::string& path) {
  // Size unknown (e.g. /proc files report 0).
  if (expected == 0) return ReadStream(fd, path);
  std::string buffer;
  Reserve(buffer, expected + 1, path);
  AdviseBufferHugePages(buffer);
  AppendToEnd(fd, buffer, path, std::min(expected + 1, kReadChunk));
  return buffer;
}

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

// Waits for the child, whatever signals interrupt the wait. The exit status is not used: a
// command that fails still yields what it wrote.
void Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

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
  RootStorage() = std::move(root);
}

const std::string& GetFileRoot() { return RootStorage(); }

bool TOSSpecific::FileExists(std::string path) {
  NotifyHostCall("TOSSpecific::FileExists", path);
  struct stat st;
  return StatMapped(path, st) && S_ISREG(st.st_mode);
}

bool TOSSpecific::DirExists(std::string path) {
  NotifyHostCall("TOSSpecific::DirExists", path);
  struct stat st;
  return StatMapped(path, st) && S_ISDIR(st.st_mode);
}

std::vector<std::string> TOSSpecific::ListDir(std::string path) {
  NotifyHostCall("TOSSpecific::ListDir", path);
  if (path.empty()) throw THVXException("cannot list directory \"\": empty path");
  RefuseNul(path, "directory");
  int fd = ::open(MapPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    throw THVXException("cannot list directory " + path + ": " + ErrnoText(error));
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    int error = errno;
    ::close(fd);
    throw THVXException("cannot list directory " + path + ": " + ErrnoText(error));
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      int error = errno;
      if (error == 0) break;
      ::closedir(dir);
      throw THVXException("cannot list directory " + path + ": " + ErrnoText(error));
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
  NotifyHostCall("TOSSpecific::CaptureFile", path);
  if (path.empty()) throw THVXException("cannot read \"\": empty path");
  RefuseNul(path, "file");
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the type check below then refuses it.
  TFd fd(::open(MapPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.Get() < 0) ThrowReadError(errno, path);
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0) ThrowReadError(errno, path);
  if (!S_ISREG(st.st_mode)) {
    throw THVXException("cannot read " + path + ": " + FileTypeText(st.st_mode) +
                        ", not a regular file");
  }
  return ReadRegularFile(fd.Get(), static_cast<std::size_t>(st.st_size), path);
}

std::string TOSSpecific::SpawnProcess(std::string command, std::vector<std::string> arguments) {
  NotifyHostCall("TOSSpecific::SpawnProcess", command);
  RefuseNul(command, "command");
  for (const std::string& argument : arguments) RefuseNul(argument, "argument");
  for (std::string& argument : arguments) {
    if (!argument.empty() && argument.front() == '/') argument = MapPath(argument);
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

  // The child gets /dev/null as standard input, the pipe as standard output and /dev/null as
  // standard error: the host's standard error carries only log lines, and a command's
  // complaints are no part of its result. Both pipe ends are close-on-exec, so the child
  // keeps only its standard output copy and end of file arrives when it exits.
  TSpawnAttributes spawn;
  ::posix_spawn_file_actions_adddup2(&spawn.actions, writeEnd.Get(), STDOUT_FILENO);
  ::posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&spawn.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The child starts with no blocked signals and the default SIGPIPE action, whatever the
  // host has set for itself.
  sigset_t empty;
  sigemptyset(&empty);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  ::posix_spawnattr_setsigmask(&spawn.attributes, &empty);
  ::posix_spawnattr_setsigdefault(&spawn.attributes, &defaults);
  ::posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  // glibc reports a failed exec (e.g. command not found) through the return value.
  int rc = ::posix_spawnp(&pid, command.c_str(), &spawn.actions, &spawn.attributes, argv.data(),
                          environ);
  if (rc != 0) ThrowRunError(rc, command);
  writeEnd.Close();

  std::string output;
  try {
    output = ReadStream(readEnd.Get(), "the output of " + command);
  } catch (...) {
    readEnd.Close();
    Reap(pid);
    throw;
  }
  readEnd.Close();
  Reap(pid);
  return output;
}

}  // namespace NQORHVX20
