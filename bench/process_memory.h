#pragma once
// The resident memory of the benchmark's own process, from /proc/self.

#include <fstream>
#include <string>

namespace tavrin::test {

// A line of /proc/self/status, in kB ("VmRSS", "VmHWM"); -1 when missing.
inline long status_kb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

// Starts a new peak (VmHWM) from the present resident set.
inline void reset_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// kB in MB (10^6 bytes).
inline double mb(long kb) {
    return static_cast<double>(kb) * 1024 / 1e6;
}

}  // namespace tavrin::test
