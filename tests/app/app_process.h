// Starts the start-up tests' helper program and waits for it.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace apptest {

// The helper's exit status, or -1 when it could not run or did not exit normally. It inherits
// the environment, so the simulated desktop's private namespace and DISPLAY reach it.
inline int run_app_helper(const std::vector<std::string>& arguments) {
  std::vector<std::string> args{REVIVOV_APP_HELPER};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace apptest
