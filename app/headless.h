// The headless platform: runs the program without a desktop, for the tests
// and the command-line tools. It counts what is shown, answers questions
// and file dialogs from a script, keeps the clipboard in memory, and runs
// sleeps in program time: a sleeping thread wakes only when `advance` lets
// that much program time pass, so a 45-second flight replays in a fraction
// of a second with exactly the frames it shows in real time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "app/keyboard.h"
#include "canvas/mybitmap.h"
#include "views/host.h"

class headlessplatform : public host {
  public:
    // A scripted answer to the next question or file dialog.
    struct answer {
        enum kind { yes, no, path, cancel, dismiss } what;
        std::string file;  // for path
    };

    ~headlessplatform();

    void refresh() override;
    bool sleep(int ms) override;
    // A program thread counts as running until it sleeps or ends; a worker
    // is not counted (it works only while a counted thread waits for it).
    void startthread(std::function<void()> body, threadkind kind) override;
    // Answers from the script; no answer left, or one that is no Yes/No
    // answer, dismisses the box.
    reply ask(const std::string& question, const choices& offered) override;
    bool opendialog(std::string& path) override;
    bool savedialog(std::string& path) override;
    // Records the form offered (offeredform), then takes the next file
    // answer and puts in the form of chosenform where it names one.
    bool savedialogwithform(std::string& path, std::string& encoding, bool& crlf) override;
    bool clipput(const std::string& text) override;
    // Answers at once, or, while clipwaits, keeps take in clipwaiting for
    // the driver to answer (answerclipboard).
    void clipget(cliptaker take) override;
    // Answers the oldest waiting request: with the clipboard, or silent.
    void answerclipboard(bool silent = false);
    bool primaryput(const std::string& text) override {
        primary = text;
        return true;
    }
    bool primaryget(std::string& text) override {
        text = primary;
        return !primary.empty();
    }
    int16_t leftshiftstate() const override { return keys.leftshiftstate(); }
    void recentfile(const std::string& path) override { recent.push_back(path); }

    // Program time in milliseconds.
    int64_t now();
    // Lets ms milliseconds of program time pass: wakes the sleeping threads
    // in the order of their wake times and lets each run to its next sleep.
    void advance(int64_t ms);
    // Waits until every started program thread sleeps or has ended.
    void settle();
    // Ends program time: every sleep returns at once (and false) from now
    // on; waits until every started program thread has ended (workers end
    // with the pool that started them).
    void shutdown();

    // The script and the clipboard (touch them from the driving thread
    // only, while the program's threads are settled).
    std::deque<answer> answers;
    std::string clipboard;  // UTF-8, as another program sees it and as
                            // clipput and clipget carry it
    bool cliphastext = false;
    std::string primary;  // the PRIMARY selection, UTF-8
    bool clipwaits = false;
    std::deque<cliptaker> clipwaiting;
    // The canvas a refresh shows (the program's; the one who builds the
    // program sets it), and what is called with its pixels on every refresh
    // while it is not empty, on the refreshing thread. Only one of the
    // program's threads runs at a time in program time, so nothing draws
    // meanwhile.
    const mybitmap* shows = nullptr;
    std::function<void(const uint32_t*, int32_t, int32_t)> onpresent;
    // The keyboard the driver presses keys on.
    keyboard keys;

    // --- for the tests: what the program asked for ----------------------
    // (read them as the script above)
    std::deque<std::string> questions;  // the questions asked, GBK
    std::deque<choices> offers;         // the answers each offered
    std::vector<std::string> recent;    // the files recorded as recent, oldest first
    // The Save dialog's encoding and line breaks ("LF", "CRLF"): as it
    // offered them, and as the script chooses them ("" leaves the offer).
    struct saveform {
        std::string encoding, breaks;
    };
    saveform offeredform, chosenform;

  private:
    struct sleeper {
        int64_t wake;
        uint64_t order;
        bool go = false;
    };
    bool takefile(std::string& path);
    std::mutex m;
    std::condition_variable cv;
    std::list<sleeper> sleepers;
    int64_t clock = 0;
    uint64_t sleeps = 0;
    int running = 0;  // threads started and not asleep
    int live = 0;     // threads started and not ended
    bool stopping = false;
};
