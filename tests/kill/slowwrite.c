// A slowed write for the kill tests, loaded with LD_PRELOAD: write() and
// fwrite() pass at most QUILLARC_SLOWWRITE_BYTES bytes (default 512) per
// call and sleep QUILLARC_SLOWWRITE_US microseconds (default 50) before
// each, so that a process killed at a random moment is caught in the middle
// of writing a file far more often than at full speed. fwrite flushes each
// piece, so that what it was given reaches the file piece by piece too.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static size_t piece(void) {
    const char* v = getenv("QUILLARC_SLOWWRITE_BYTES");
    long n = v ? atol(v) : 512;
    return n > 0 ? (size_t)n : 512;
}

static void slowdown(void) {
    const char* v = getenv("QUILLARC_SLOWWRITE_US");
    long us = v ? atol(v) : 50;
    if (us > 0) usleep((useconds_t)us);
}

ssize_t write(int fd, const void* data, size_t n) {
    static ssize_t (*real)(int, const void*, size_t);
    if (!real) real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    slowdown();
    size_t most = piece();
    return real(fd, data, n < most ? n : most);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* f) {
    static size_t (*real)(const void*, size_t, size_t, FILE*);
    if (!real) real = (size_t(*)(const void*, size_t, size_t, FILE*))dlsym(RTLD_NEXT, "fwrite");
    if (size != 1) return real(data, size, count, f);
    size_t done = 0, most = piece();
    while (done < count) {
        size_t k = count - done < most ? count - done : most;
        slowdown();
        size_t w = real((const char*)data + done, 1, k, f);
        fflush(f);
        done += w;
        if (w < k) break;
    }
    return done;
}
