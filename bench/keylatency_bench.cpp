// Key to screen: a key pressed with XTest until the window's pixels change,
// read back from the screen with XShmGetImage in a tight loop, for
// quillarc ("keylatency/quillarc", its editor in English mode), for
// quillarc typing Pinyin sentences from the start of its session
// ("keylatency/quillarc-pinyin": the first letter starts the sentence
// model's load) and for the peer in the same run, gedit
// ("keylatency/gedit"), all maximised on the same 1280x800 Xvfb screen with
// openbox. Each run presses `strokes` letters, one at a time after the
// window has been still for a while. Real time is the median, in
// milliseconds; counters "p90_ms", "max_ms" and "first_ms" (the session's
// first letter).
// gedit's cursor does not blink (settings.ini in the run's own home), so
// only the typed letter changes its pixels.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "xdisplay.h"

namespace {

constexpr int strokes = 60;
constexpr auto stillfor = std::chrono::milliseconds(60);
constexpr auto giveup = std::chrono::milliseconds(500);

using clock_ = std::chrono::steady_clock;

// The first line a shell command prints.
std::string firstline(const std::string& command) {
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buf[256];
        if (fgets(buf, sizeof buf, f)) out = buf;
        pclose(f);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// The screen region of a window, read whole with MIT-SHM.
struct grabber {
    Display* x;
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    int left = 0, top = 0;
    grabber(Display* d, Window w) : x(d) {
        XWindowAttributes a;
        XGetWindowAttributes(x, w, &a);
        Window child;
        XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &left, &top, &child);
        image = XShmCreateImage(x, DefaultVisual(x, 0), unsigned(DefaultDepth(x, 0)), ZPixmap,
                                nullptr, &shm, unsigned(a.width), unsigned(a.height));
        shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(image->height),
                           IPC_CREAT | 0600);
        shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
        shm.readOnly = False;
        XShmAttach(x, &shm);
        XSync(x, False);
        shmctl(shm.shmid, IPC_RMID, nullptr);
    }
    ~grabber() {
        XShmDetach(x, &shm);
        XDestroyImage(image);
        shmdt(shm.shmaddr);
    }
    std::vector<char> grab() {
        XShmGetImage(x, DefaultRootWindow(x), image, left, top, AllPlanes);
        return {image->data, image->data + size_t(image->bytes_per_line) * size_t(image->height)};
    }
    bool same(const std::vector<char>& before) {
        XShmGetImage(x, DefaultRootWindow(x), image, left, top, AllPlanes);
        return memcmp(before.data(), image->data, before.size()) == 0;
    }
};

void press(Display* x, KeySym k) {
    KeyCode c = XKeysymToKeycode(x, k);
    XTestFakeKeyEvent(x, c, True, 0);
    XTestFakeKeyEvent(x, c, False, 0);
    XFlush(x);
}

// Waits until the region has not changed for stillfor.
std::vector<char> still(grabber& g) {
    std::vector<char> last = g.grab();
    auto since = clock_::now();
    while (clock_::now() - since < stillfor) {
        if (!g.same(last)) {
            last = g.grab();
            since = clock_::now();
        }
    }
    return last;
}

void keylatency(benchmark::State& state, const char* name) {
    std::string home = std::filesystem::temp_directory_path() /
                       ("quillarc-keylatency-" + std::to_string(getpid()));
    std::filesystem::create_directories(home + "/.config/gtk-3.0");
    std::ofstream(home + "/.config/gtk-3.0/settings.ini") << "[Settings]\ngtk-cursor-blink=false\n";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    unsetenv("GTK_IM_MODULE");
    setenv("NO_AT_BRIDGE", "1", 1);
    // gedit wants a session bus: one of the run's own, ended with it.
    sessionbus bus;
    display screen("1280x800x24");
    bool ours = strncmp(name, "quillarc", 8) == 0;
    bool pinyin = strcmp(name, "quillarc-pinyin") == 0;
    const char sentence[] = "womenyiqiquchifanranhouqukandianyingzaihuijia";
    std::string bin =
        std::string(getenv("QUILLARC_BIN") ? getenv("QUILLARC_BIN") : ".") + "/quillarc";
    const char* q[] = {bin.c_str(), nullptr};
    const char* g[] = {"gedit", "--standalone", nullptr};
    pid_t app = spawn(ours ? q : g, -1);
    std::string title = ours ? "字符飞行程序" : "gedit";
    std::string id;
    for (int i = 0; i < 200 && id.empty(); i++) {
        id = firstline("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null");
        if (id.empty()) usleep(100000);
    }
    Display* x = XOpenDisplay(nullptr);
    if (id.empty() || !x) {
        state.SkipWithError(("no " + std::string(name) + " window").c_str());
        kill(app, SIGTERM);
        return;
    }
    Window w = Window(strtoul(id.c_str(), nullptr, 10));
    system(("wmctrl -i -r " + id + " -b add,maximized_vert,maximized_horz").c_str());
    system(("xdotool windowactivate --sync " + id + " >/dev/null 2>&1").c_str());
    sleep(2);
    // English: each letter goes straight into the text. Pinyin (the
    // starting mode): each letter a keystroke of a composition.
    if (ours && !pinyin) press(x, XK_Shift_R);
    std::vector<double> ms;
    for (auto _ : state) {
        grabber grab(x, w);
        for (int i = 0; i < strokes; i++) {
            std::vector<char> before = still(grab);
            auto t0 = clock_::now();
            press(x, pinyin ? KeySym(sentence[i % 20]) : KeySym(XK_a + i % 26));
            while (grab.same(before) && clock_::now() - t0 < giveup) {
            }
            ms.push_back(std::chrono::duration<double, std::milli>(clock_::now() - t0).count());
            if (i % 20 == 19) press(x, pinyin ? XK_Escape : XK_Return);
        }
        state.counters["first_ms"] = ms[0];
        std::sort(ms.begin(), ms.end());
        state.SetIterationTime(ms[ms.size() / 2] / 1000);
    }
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
    state.counters["max_ms"] = ms.back();
    XCloseDisplay(x);
    kill(app, SIGTERM);
    std::filesystem::remove_all(home);
}

}  // namespace

BENCHMARK_CAPTURE(keylatency, quillarc, "quillarc")
    ->Name("keylatency/quillarc")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keylatency, quillarc_pinyin, "quillarc-pinyin")
    ->Name("keylatency/quillarc-pinyin")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keylatency, gedit, "gedit")
    ->Name("keylatency/gedit")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
