// The canvas lock: serialises every resize of the canvas, the drawing of the
// UI thread and of the flight thread, and every copy to the screen.
// Re-entrant on one thread (a button press runs inside the click that caused
// it, and both draw), and able to let go entirely while the UI thread waits
// in a modal dialog, so that a running flight goes on meanwhile.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

class canvaslock {
  public:
    void lock() {
        if (owner.load() == std::this_thread::get_id()) {
            depth++;
            return;
        }
        m.lock();
        owner.store(std::this_thread::get_id());
        depth = 1;
    }
    void unlock() {
        if (--depth == 0) {
            owner.store(std::thread::id());
            m.unlock();
        }
    }
    // Lets go of every level this thread holds; returns what to take back.
    int releaseall() {
        if (owner.load() != std::this_thread::get_id()) return 0;
        int d = depth;
        depth = 0;
        owner.store(std::thread::id());
        m.unlock();
        return d;
    }
    void reacquire(int d) {
        if (d == 0) return;
        m.lock();
        owner.store(std::this_thread::get_id());
        depth = d;
    }
    bool heldhere() const { return owner.load() == std::this_thread::get_id(); }

  private:
    std::mutex m;
    std::atomic<std::thread::id> owner{};
    int depth = 0;
};

// Holds the lock for a scope.
class holdcanvas {
  public:
    explicit holdcanvas(canvaslock& l) : l(l) { l.lock(); }
    ~holdcanvas() { l.unlock(); }
    holdcanvas(const holdcanvas&) = delete;
    holdcanvas& operator=(const holdcanvas&) = delete;

  private:
    canvaslock& l;
};

// Lets go of the lock for a scope (around modal dialogs).
class releasecanvas {
  public:
    explicit releasecanvas(canvaslock& l) : l(l), d(l.releaseall()) {}
    ~releasecanvas() { l.reacquire(d); }
    releasecanvas(const releasecanvas&) = delete;
    releasecanvas& operator=(const releasecanvas&) = delete;

  private:
    canvaslock& l;
    int d;
};
