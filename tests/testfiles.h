// Files for tests: a fresh directory for one test, a working directory and
// an environment variable held for a scope, and whole files written and
// read as bytes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A fresh directory for one test's files, removed afterwards.
struct tempdir {
    std::filesystem::path path;
    // part tells two folders of one test apart.
    explicit tempdir(const std::string& part = "") {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() /
               ("quillarc-" + std::string(t->test_suite_name()) + "-" + t->name() + part + "-" +
                std::to_string(getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~tempdir() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// The working directory set to p for a scope, and back afterwards.
struct workdir {
    std::filesystem::path was = std::filesystem::current_path();
    explicit workdir(const std::filesystem::path& p) { std::filesystem::current_path(p); }
    ~workdir() { std::filesystem::current_path(was); }
};

// An environment variable set to value for a scope, and back afterwards.
struct envvar {
    std::string name, was;
    bool had = false;
    envvar(const char* n, const std::string& value) : name(n) {
        if (const char* v = getenv(n)) {
            had = true;
            was = v;
        }
        setenv(n, value.c_str(), 1);
    }
    ~envvar() {
        if (had)
            setenv(name.c_str(), was.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    envvar(const envvar&) = delete;
    envvar& operator=(const envvar&) = delete;
};

// Replaces the file at path by these bytes.
inline void writebytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

// The whole file at path as bytes; empty when it cannot be read.
inline std::string readbytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
