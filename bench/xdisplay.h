// A display for the benchmarks that run real windows: Xvfb (1920x1080 unless
// told) with openbox, on a free display number that DISPLAY names while it
// lives; a session bus of the run's own, which DBUS_SESSION_BUS_ADDRESS
// names while it lives (the programs register their application IDs there,
// never on the user's bus); and starting programs with their standard
// output thrown away.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

pid_t spawn(const char* const argv[], int errfd) {
    pid_t p = fork();
    if (p == 0) {
        if (errfd >= 0) dup2(errfd, 2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    return p;
}

struct display {
    pid_t xvfb = -1, wm = -1;
    std::string name;
    explicit display(const char* size = "1920x1080x24") {
        for (int n = 150; n < 250; n++) {
            if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0) continue;
            name = ":" + std::to_string(n);
            break;
        }
        // -noreset: a server that resets when its last client leaves refuses
        // or drops the next one for a moment.
        const char* x[] = {"Xvfb",      name.c_str(), "-screen",  "0",    size,
                           "-nolisten", "tcp",        "-noreset", nullptr};
        xvfb = spawn(x, -1);
        setenv("DISPLAY", name.c_str(), 1);
        for (int i = 0; i < 100 && system("xdpyinfo >/dev/null 2>&1") != 0; i++) usleep(100000);
        const char* w[] = {"openbox", nullptr};
        wm = spawn(w, -1);
        // openbox sets its client list once it has started up.
        for (int i = 0;
             i < 100 && system("xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q WINDOW") != 0;
             i++)
            usleep(100000);
    }
    ~display() {
        if (wm > 0) kill(wm, SIGTERM);
        if (xvfb > 0) kill(xvfb, SIGTERM);
        while (wait(nullptr) > 0) {
        }
    }
};

struct sessionbus {
    pid_t daemon = -1;
    sessionbus() {
        FILE* f = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!f) return;
        char address[512] = {}, pid[32] = {};
        if (fgets(address, sizeof address, f) && fgets(pid, sizeof pid, f)) {
            address[strcspn(address, "\n")] = 0;
            setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
            daemon = pid_t(atoi(pid));
        }
        pclose(f);
    }
    ~sessionbus() {
        if (daemon > 0) kill(daemon, SIGTERM);
    }
    sessionbus(const sessionbus&) = delete;
    sessionbus& operator=(const sessionbus&) = delete;
};

}  // namespace
