// The program on real threads: flights and the repaint loop run on threads
// of their own and sleep in real time (scaled down), while this thread
// plays the UI thread and does random things to the window meanwhile.
// Built with -fsanitize=thread it shows the races that the headless
// platform's lockstep hides.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "app/headless.h"
#include "app/quillarcdlg.h"
#include "editor/editview.h"
#include "fly/flight.h"
#include "sessiondriver.h"
#include "testprogram.h"

namespace {

// Real time per millisecond of program time: a 45-second flight takes some
// 0.2 s of sleeps.
constexpr double realpermillisecond = 0.005;
// Real time the random session runs, each round.
constexpr auto sessiontime = std::chrono::milliseconds(1500);

// The headless platform's scripted dialogs and clipboard, with real threads
// and real (scaled) sleeps.
class threadedplatform : public headlessplatform {
  public:
    ~threadedplatform() { stop(); }

    bool sleep(int ms) override {
        std::unique_lock<std::mutex> hold(m);
        auto wait = std::chrono::duration<double, std::milli>(std::max(ms, 0) * realpermillisecond);
        cv.wait_for(hold, wait, [&] { return stopping; });
        return !stopping;
    }
    // Program threads counted and waited for; workers as the headless
    // platform starts them.
    void startthread(std::function<void()> body, threadkind kind) override {
        if (kind == threadkind::worker) return headlessplatform::startthread(std::move(body), kind);
        std::lock_guard<std::mutex> hold(m);
        live++;
        started++;
        std::thread([this, body = std::move(body)] {
            body();
            std::lock_guard<std::mutex> hold(m);
            live--;
            cv.notify_all();
        }).detach();
    }
    // Every sleep returns false from now on; waits for every thread to end.
    void stop() {
        std::unique_lock<std::mutex> hold(m);
        stopping = true;
        cv.notify_all();
        cv.wait(hold, [&] { return live == 0; });
    }
    int threadsstarted() {
        std::lock_guard<std::mutex> hold(m);
        return started;
    }

  private:
    std::mutex m;
    std::condition_variable cv;
    int live = 0;
    int started = 0;
    bool stopping = false;
};

}  // namespace

TEST(stress, randomSessionsWhileFlightsRunOnRealThreads) {
    tempdir dir;
    // The words the input method learns from the random picks go there too.
    envvar data("XDG_DATA_HOME", dir.path.string());
    char was[4096];
    ASSERT_NE(getcwd(was, sizeof was), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);  // flights write "temp.txt" here
    for (uint32_t seed : {1u, 2u, 3u}) {
        threadedplatform plat;
        {
            CquillarcDlg dialog(plat);
            dialog.oninitdialog(480, 320);
            sessionhost host{
                plat, dir.path.string(),
                [](int ms) { std::this_thread::sleep_for(std::chrono::microseconds(ms % 50)); },
                900};
            std::mt19937 random(seed);
            std::vector<uint8_t> bytes(64);
            auto end = std::chrono::steady_clock::now() + sessiontime;
            int steps = 0;
            while (std::chrono::steady_clock::now() < end) {
                // Every few steps a flight is asked for, so that one nearly always runs.
                if (steps % 16 == 0) {
                    const viewport& fly = dialog.buttonbar->buttons[7]->port;
                    dialog.window.onlbuttondown(1, (fly.left + fly.right) / 2,
                                                (fly.top + fly.bottom) / 2);
                }
                for (uint8_t& b : bytes) b = uint8_t(random());
                sessionbytes in{bytes.data(), bytes.size()};
                sessionstep(dialog, host, in);
                if (plat.answers.size() > 16) plat.answers.clear();
                steps++;
            }
            plat.stop();
            EXPECT_GT(steps, 10) << seed;
            EXPECT_GT(plat.threadsstarted(), 1) << seed;  // flights
            EXPECT_FALSE(dialog.window.flight.flightbusy.load());
            editview& e = *dialog.editor;
            EXPECT_LE(e.length(), maxtext);
            EXPECT_LE(e.cursor, e.length());
        }
    }
    ASSERT_EQ(chdir(was), 0);
}
