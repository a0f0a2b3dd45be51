// What the fuzz targets share: a folder of their own to work in (the
// program reads and writes "temp.txt" in the working directory), and a
// whole program on the headless platform.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/headless.h"
#include "app/quillarcdlg.h"

// A fresh folder under $TMPDIR (or /tmp) for this process, made the working
// directory on the first call; its path. (libFuzzer reads corpus files as
// it goes: give it absolute paths.)
inline const std::string& fuzzfolder() {
    static const std::string folder = [] {
        const char* t = getenv("TMPDIR");
        std::string pattern = std::string(t && *t ? t : "/tmp") + "/quillarc-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
            perror("quillarc fuzz folder");
            abort();
        }
        return pattern;
    }();
    return folder;
}

// A program started at w x h on the headless platform; its threads are
// ended before it goes.
struct fuzzprogram {
    headlessplatform plat;
    CquillarcDlg dialog{plat};

    fuzzprogram(int32_t w, int32_t h) {
        dialog.oninitdialog(w, h);
        plat.settle();
    }
    ~fuzzprogram() { plat.shutdown(); }
};

// Writes bytes to a file in the fuzz folder; its path.
inline std::string fuzzfile(const char* name, const uint8_t* data, size_t n) {
    std::string path = fuzzfolder() + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (n && fwrite(data, 1, n, f) != n) abort();
    fclose(f);
    return path;
}

// A broken promise: stops the run as a finding.
#define FUZZCHECK(condition)                                                              \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            abort();                                                                      \
        }                                                                                 \
    } while (0)
