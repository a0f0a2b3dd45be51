// Fields of /proc/PID/status, for the benchmarks' memory figures.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// A field such as "VmRSS:" of the status file at path, in kilobytes, or -1.
inline long procstatusfield(const std::string& path, const char* field) {
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    size_t n = strlen(field);
    while (fgets(line, sizeof line, f))
        if (strncmp(line, field, n) == 0) kb = strtol(line + n, nullptr, 10);
    fclose(f);
    return kb;
}

// Resident memory in MiB: all of it, and its anonymous and file-backed
// parts (a mapped model's pages are file-backed: clean, shared, dropped by
// the kernel at will).
struct residentmib {
    double all, anon, file;
    static residentmib now() {
        auto mib = [](const char* field) {
            return double(procstatusfield("/proc/self/status", field)) / 1024.0;
        };
        return {mib("VmRSS:"), mib("RssAnon:"), mib("RssFile:")};
    }
};
