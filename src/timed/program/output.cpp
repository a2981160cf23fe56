// Where cpubench-timed's output goes (output.h).
#include "output.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "run_settings.h"

namespace {

// Static, because stdout goes on using it after setvbuf returns, up to the flush at exit.
char stdout_buffer[1 << 14];

}  // namespace

bool standard_streams_open() {
  bool out_open = true;
  // Ascending order matters: open returns the lowest free descriptor, so each gap is filled at its
  // own number before the next is tested.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    if (fd == STDOUT_FILENO) out_open = false;
    const int opened = open("/dev/null", O_RDWR);
    if (opened != fd && opened >= 0) close(opened);
  }
  return out_open;
}

void buffer_beside_progress(double sensor_seconds) {
  if (sensor_seconds > 0.0 && isatty(STDERR_FILENO) == 1 &&
      isatty(STDOUT_FILENO) == 1) {
    setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
  }
}

std::FILE* open_report(bool json) {
  if (!json) return stdout;
  const int saved = dup(STDOUT_FILENO);
  const int null_fd = open("/dev/null", O_WRONLY);
  std::FILE* out = nullptr;
  // The dup2 comes last, so a failure before it leaves standard output as it was; the report keeps
  // the real one through the earlier duplicate.
  if (saved < 0 || null_fd < 0 || (out = fdopen(saved, "w")) == nullptr ||
      dup2(null_fd, STDOUT_FILENO) < 0) {
    std::perror(
        (std::string(kProgram) + ": cannot set up JSON output").c_str());
    return nullptr;
  }
  close(null_fd);
  return out;
}
