/*
 * Forks an Xvfb process, reads the display number it chose from a pipe and puts it into DISPLAY,
 * so Tk must be started after this. The server's process id is kept in one variable, through which
 * the exit handler ends and reaps it. On Windows the function only returns an error text.
 */
#include "support/private_display.h"

#ifdef _WIN32

namespace testsupport {

std::string start_private_display() {
  return "Windows has no Xvfb";
}

}  // namespace testsupport

#else

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace testsupport {
namespace {

pid_t server_pid = -1;

void stop_server() {
  // The value -1 means that no server runs; passed to kill it would signal every process this one
  // may signal.
  if (server_pid <= 0) return;
  kill(server_pid, SIGTERM);
  waitpid(server_pid, nullptr, 0);
  server_pid = -1;
}

}  // namespace

std::string start_private_display() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "pipe failed";
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    // The server goes with the test process, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no death signal will come, so the child
    // compares its parent with the id taken before the fork.
    if (getppid() != parent) _exit(1);
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, STDIN_FILENO);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    dup2(fds[1], 3);  // clears close-on-exec on the copy
    const char* argv[] = {"Xvfb", "-displayfd", "3",         "-screen", "0",        "1920x1080x24",
                          "-dpi", "96",         "-nolisten", "tcp",     "-noreset", nullptr};
    execvp(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  // The parent's copy of the write end must go, or read would never see the end of the pipe when
  // the server exits early.
  close(fds[1]);
  server_pid = pid;
  std::atexit(stop_server);
  // The server writes its display number once it accepts connections.
  std::string number;
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    // The wait is at most 30 seconds for each byte. "99\n" gives DISPLAY ":99".
    const int ready = poll(&p, 1, 30000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char c = 0;
    const ssize_t got = read(fds[0], &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  // Nothing was read: the program was missing (exit 127), ended early or stayed silent.
  if (number.empty()) {
    stop_server();
    return "Xvfb did not start (is it installed?)";
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return "";
}

}  // namespace testsupport

#endif
