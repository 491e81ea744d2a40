// Run and RunHost: a program as a child process with its whole output captured.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "hostkit.h"

// Run starts a child with standard input from /dev/null and its two outputs on pipes, drains both
// pipes to their end and only then collects the exit status. The small structs release pipes and
// spawn actions on every way out, exceptions included. A program that cannot be started is
// reported in the result, while a failing pipe, poll or waitpid throws.
extern char** environ;

namespace hvxkit {

namespace {

// Both ends close on exec; the child gets its copy of the write end through dup2.
struct TPipe {
  // A value of -1 marks a closed end, so the destructor does not close again what Run has closed
  // early.
  int fd[2] = {-1, -1};
  TPipe() {
    if (pipe2(fd, O_CLOEXEC) != 0)
      throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  ~TPipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (fd[0] >= 0) close(fd[0]);
    fd[0] = -1;
  }
  void CloseWrite() {
    if (fd[1] >= 0) close(fd[1]);
    fd[1] = -1;
  }
};

struct TFileActions {
  posix_spawn_file_actions_t actions;
  TFileActions() { posix_spawn_file_actions_init(&actions); }
  ~TFileActions() { posix_spawn_file_actions_destroy(&actions); }
};

std::vector<std::string> BuildEnvironment(const std::map<std::string, std::string>& setEnv) {
  std::vector<std::string> result;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (setEnv.count(name) == 0) result.push_back(text);
  }
  for (const auto& [name, value] : setEnv) {
    // The inherited entry was already left out above, so adding nothing is what unsets the
    // variable.
    if (value.empty()) continue;
    result.push_back(name);
    result.back() += '=';
    result.back() += value;
  }
  return result;
}

// Reads both pipes until both reach end of file, whichever the child fills first, so that a
// child writing much to one of them never blocks.
void Drain(TPipe& out, TPipe& err, TRunResult& result) {
  pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
  std::string* targets[2] = {&result.out, &result.err};
  char buffer[65536];
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN: a hang-up without data is then seen as end of
      // file.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        targets[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll skips negative descriptors, so the finished pipe no longer wakes the loop. The
        // descriptor itself stays open until TPipe closes it.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

TRunResult Run(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& setEnv) {
  TPipe out, err;
  TFileActions files;
  posix_spawn_file_actions_addopen(&files.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files.actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&files.actions, err.fd[1], 2);

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // envp points into these strings, so they must stay alive and unchanged until the spawn returns.
  std::vector<std::string> environment = BuildEnvironment(setEnv);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  TRunResult result;
  pid_t pid = 0;
  const int spawnError =
      posix_spawnp(&pid, program.c_str(), &files.actions, nullptr, argv.data(), envp.data());
  // The parent's write ends must be closed before Drain; while they are open, the reads never
  // reach end of file.
  out.CloseWrite();
  err.CloseWrite();
  if (spawnError != 0) {
    result.exitCode = 127;
    result.err = "cannot run " + program + ": " + std::strerror(spawnError);
    return result;
  }
  Drain(out, err, result);
  int status = 0;
  // Waiting comes after draining, since a child blocked on a full pipe would never exit.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // A child killed by signal 9 gives 137.
    result.exitCode = 128 + WTERMSIG(status);
  }
  return result;
}

TRunResult RunHost(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& setEnv) {
  return Run(HostBinary(), arguments, setEnv);
}

}  // namespace hvxkit
