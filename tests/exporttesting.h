// Running the exporter and other programs from tests: each in the test's
// own folder, with what it printed.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testfiles.h"

struct result {
    int status;
    std::string out, err;
};

inline std::string readall(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string bindir() {
    const char* bin = getenv("QUILLARC_BIN");
    return bin ? bin : std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a command in dir, HOME there too; standard output and errors kept
// apart.
inline result runin(const tempdir& dir, const std::string& program,
                    const std::vector<std::string>& args) {
    std::string cmd = "cd " + quote(dir.path.string()) + " && HOME=" + quote(dir.path.string()) +
                      " " + quote(program);
    for (const std::string& a : args) cmd += " " + quote(a);
    cmd += " >out.txt 2>err.txt";
    int rc = system(cmd.c_str());
    result r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, readall(dir / "out.txt"),
             readall(dir / "err.txt")};
    std::filesystem::remove(dir / "out.txt");
    std::filesystem::remove(dir / "err.txt");
    return r;
}

// Runs a program of the build in dir with the given arguments.
inline result run(const tempdir& dir, const std::string& program,
                  const std::vector<std::string>& args) {
    return runin(dir, bindir() + "/" + program, args);
}

// Files in dir (hidden ones too).
inline std::vector<std::string> filesin(const tempdir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
