/*
 * Reads the calling process's own memory, faults and clock, and starts further copies of the
 * running program. The probes see only their own process, so a measurement is taken inside a
 * child, which prints its figures, and RunChild hands that text to the parent through a pipe.
 * RestartPeak belongs before the measured work and ReadResident after it, or the peak would
 * include earlier use.
 */
#include "bench/fresh_process/process_probe.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fresh_process {

Resident ReadResident() {
  Resident r;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    long value = 0;
    if (std::sscanf(line.c_str(), "VmRSS: %ld", &value) == 1) r.nowKiB = value;
    if (std::sscanf(line.c_str(), "VmHWM: %ld", &value) == 1) r.peakKiB = value;
  }
  return r;
}

void RestartPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

double NowNs() {
  return std::chrono::duration<double, std::nano>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string RunChild(const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    std::string self = "/proc/self/exe";
    argv.push_back(self.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  // The parent must drop its own write end, or the read loop would never see the end of the pipe.
  close(out[1]);
  std::string text;
  char buffer[4096];
  // Drained before the wait: a child blocked on a full pipe could never exit.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return text;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // For an even count this is the upper middle value: {1, 2, 3, 4} gives 3.
  return values[values.size() / 2];
}

std::vector<std::string> GifsUnder(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.path().extension() == ".gif") files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace fresh_process
