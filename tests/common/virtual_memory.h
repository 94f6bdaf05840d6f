// Virtual memory of this process in KiB, as the kernel reports it: its size now and the
// most it ever had. Tests that a reader never reserves what its input only claims.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

struct VirtualMemory {
    int64_t size = -1, peak = -1;
};

inline VirtualMemory ReadVirtualMemory() {
    VirtualMemory memory;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) memory.size = std::atoll(line.c_str() + 7);
        if (line.rfind("VmPeak:", 0) == 0) memory.peak = std::atoll(line.c_str() + 7);
    }
    return memory;
}
