// Runs a program of the build as a user runs it (through the emulator when
// cross-compiling, which CPUBENCH_EMULATOR names) and captures what it
// writes.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct Result {
  int exit_status = -1;
  std::string out;
  std::string err;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A file of its own for every capture, so that copies of the suite that
// run at the same time never share one.
struct TempFile {
  std::string path;
  TempFile() {
    std::string pattern = testing::TempDir() + "cpubench_XXXXXX";
    const int fd = mkstemp(&pattern[0]);
    EXPECT_GE(fd, 0) << pattern;
    if (fd >= 0) close(fd);
    path = pattern;
  }
  ~TempFile() { std::remove(path.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
};

// Runs `exe` with `args`; `redirect` replaces the capture of standard
// output (for example "> /dev/full").
inline Result run_exe(const char* exe, const std::string& args,
                      const std::string& redirect = "") {
  const TempFile out;
  const TempFile err;
  const std::string cmd =
      std::string(CPUBENCH_EMULATOR) + " '" + exe + "' " + args + " " +
      (redirect.empty() ? "> '" + out.path + "'" : redirect) + " 2> '" +
      err.path + "'";
  Result r;
  const int raw = std::system(cmd.c_str());
  if (raw != -1 && WIFEXITED(raw)) r.exit_status = WEXITSTATUS(raw);
  r.out = slurp(out.path);
  r.err = slurp(err.path);
  return r;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos;
       start = nl + 1) {
    lines.push_back(text.substr(start, nl + 1 - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}
