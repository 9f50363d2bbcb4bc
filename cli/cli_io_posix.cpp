// The files, folders and child processes of cli_io.h on POSIX systems.
#ifndef _WIN32

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/cli_io.h"

// POSIX leaves this declaration to the program; run_capture passes it on so that the child gets
// this process's environment.
extern char** environ;

namespace wl {
namespace cli {

std::string real_path(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

std::string current_dir() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

FILE* open_file(const std::string& path, const char* mode) {
  return fopen(path.c_str(), mode);
}

bool is_directory(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
  // examined counts as none.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool list_directory(const std::string& dir, std::vector<std::string>& names) {
  DIR* h = opendir(dir.c_str());
  if (!h) return false;
  while (dirent* e = readdir(h)) {
    // Names are appended in the order the system returns them, which is not sorted, and whatever
    // `names` already held stays.
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
      names.push_back(e->d_name);
  }
  closedir(h);
  return true;
}

std::string find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = getenv("PATH");
  if (!path) return std::string();
  std::string_view rest(path);
  while (true) {
    size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // An empty PATH entry means the working directory: `/bin::/usr/bin` searches `/bin`, `.` and
    // `/usr/bin` in turn.
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::string();
}

FILE* temporary_file() { return tmpfile(); }

// POSIX streams make no difference between text and binary, so there is nothing to switch.
void use_binary_streams() {}

bool run_capture(const std::vector<std::string>& args, FILE* input, bool quiet,
                 std::string& out, std::string& error) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child shares the file offset of `input` and starts reading there, so a caller that has
  // just written the file must flush and rewind it first.
  if (input) posix_spawn_file_actions_adddup2(&actions, fileno(input), 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (quiet)
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // argv needs writable, null-terminated strings, and `copy` owns them until the spawn returns.
  // `args` must hold at least the program name.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  pid_t pid;
  int spawned =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go before the read loop; while it stays open the pipe never
  // reports its end, and the loop would hang after the child exits.
  close(fds[1]);
  // posix_spawnp returns the error number itself, so strerror gets that and not errno.
  if (spawned != 0) {
    close(fds[0]);
    error = strerror(spawned);
    return false;
  }
  char chunk[65536];
  ssize_t n;
  // The output is drained before waiting: a child that fills the pipe blocks until someone reads,
  // so waiting first could leave both processes stuck.
  while ((n = read(fds[0], chunk, sizeof chunk)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    out.append(chunk, static_cast<size_t>(n));
  }
  close(fds[0]);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal fails here too. In either case `error` is left as it was and `out`
  // keeps what was read.
  return WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
}

}  // namespace cli
}  // namespace wl

#endif
