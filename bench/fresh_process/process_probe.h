// What the fresh-process benchmarks read about a process: its resident
// memory now and at its peak (the peak can be restarted), its page faults,
// and the one line a child run of the same program prints.
#pragma once

#include <string>
#include <vector>

namespace fresh_process {

struct Resident {
  long nowKiB = 0;   // VmRSS
  long peakKiB = 0;  // VmHWM
};
Resident ReadResident();
// Starts the peak over from what is resident now (Linux's clear_refs).
void RestartPeak();
long MinorFaults();
double NowNs();

// Runs this program again with `args` in a fresh process and returns its
// standard output; empty when it fails.
std::string RunChild(const std::vector<std::string>& args);

double Median(std::vector<double> values);

// The .gif files under a folder, sorted.
std::vector<std::string> GifsUnder(const std::string& dir);

}  // namespace fresh_process
