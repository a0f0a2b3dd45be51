/*
 * Simulates time for program threads and serves dialogs and the clipboard from memory. One mutex
 * and one condition variable guard the clock, the sleeper list and the thread counts: sleep gives
 * up its thread's running count, and advance waits for that count to reach zero before it grants
 * the next sleeper a turn. Dialogs take their answers from the front of one shared queue, without
 * the lock.
 */
#include "app/headless.h"

#include <thread>

headlessplatform::~headlessplatform() {
    shutdown();
}

void headlessplatform::refresh() {
    if (onpresent && shows && !shows->empty())
        onpresent(shows->pixels.get(), shows->width, shows->height);
}

bool headlessplatform::sleep(int ms) {
    std::unique_lock<std::mutex> hold(m);
    if (stopping) return false;
    // A negative ms counts as 0. The order number settles equal wake times: the first to fall
    // asleep wakes first.
    auto me = sleepers.insert(sleepers.end(), sleeper{clock + (ms > 0 ? ms : 0), sleeps++});
    running--;
    cv.notify_all();
    cv.wait(hold, [&] { return me->go || stopping; });
    // advance has already counted a sleeper it let go; one woken by shutdown has to restore the
    // count itself.
    if (!me->go) running++;
    sleepers.erase(me);
    return !stopping;
}

void headlessplatform::startthread(std::function<void()> body, threadkind kind) {
    if (kind == threadkind::worker) {
        std::thread(std::move(body)).detach();
        return;
    }
    {
        // Counted before the thread exists, so a settle called right after cannot see zero too
        // early.
        std::lock_guard<std::mutex> hold(m);
        running++;
        live++;
    }
    std::thread([this, body = std::move(body)] {
        body();
        std::lock_guard<std::mutex> hold(m);
        running--;
        live--;
        cv.notify_all();
    }).detach();
}

int64_t headlessplatform::now() {
    std::lock_guard<std::mutex> hold(m);
    return clock;
}

// With the clock at 100, advance(50) wakes a sleeper due at 120; if that sleeps 40 more, it is due
// at 160 and the clock ends at 150.
void headlessplatform::advance(int64_t ms) {
    std::unique_lock<std::mutex> hold(m);
    int64_t target = clock + ms;
    for (;;) {
        cv.wait(hold, [&] { return running == 0; });
        sleeper* next = nullptr;
        for (sleeper& s : sleepers)
            if (!s.go && s.wake <= target &&
                (!next || s.wake < next->wake || (s.wake == next->wake && s.order < next->order)))
                next = &s;
        if (!next || stopping) break;
        if (next->wake > clock) clock = next->wake;
        next->go = true;
        // Counted on the sleeper's behalf, so the next pass waits until it sleeps again or ends.
        running++;
        cv.notify_all();
    }
    if (target > clock) clock = target;
}

void headlessplatform::settle() {
    std::unique_lock<std::mutex> hold(m);
    cv.wait(hold, [&] { return running == 0; });
}

// A counted program thread must not call this, as it would wait for its own end.
void headlessplatform::shutdown() {
    std::unique_lock<std::mutex> hold(m);
    stopping = true;
    cv.notify_all();
    cv.wait(hold, [&] { return live == 0; });
}

reply headlessplatform::ask(const std::string& question, const choices& offered) {
    questions.push_back(question);
    offers.push_back(offered);
    if (answers.empty()) return reply::dismissed;
    answer a = answers.front();
    answers.pop_front();
    return a.what == answer::yes ? reply::yes : a.what == answer::no ? reply::no : reply::dismissed;
}

// An answer of another kind is used up too, and path then keeps its value.
bool headlessplatform::takefile(std::string& path) {
    if (answers.empty()) return false;
    answer a = answers.front();
    answers.pop_front();
    if (a.what != answer::path) return false;
    path = a.file;
    return true;
}

bool headlessplatform::opendialog(std::string& path) {
    return takefile(path);
}
bool headlessplatform::savedialog(std::string& path) {
    return takefile(path);
}

bool headlessplatform::savedialogwithform(std::string& path, std::string& encoding, bool& crlf) {
    offeredform = {encoding, crlf ? "CRLF" : "LF"};
    if (!takefile(path)) return false;
    if (!chosenform.encoding.empty()) encoding = chosenform.encoding;
    if (!chosenform.breaks.empty()) crlf = chosenform.breaks == "CRLF";
    return true;
}

bool headlessplatform::clipput(const std::string& text) {
    clipboard = text;
    cliphastext = true;
    return true;
}

void headlessplatform::clipget(cliptaker take) {
    if (clipwaits) {
        clipwaiting.push_back(std::move(take));
        return;
    }
    take(cliphastext ? clipanswer::text : clipanswer::none, cliphastext ? clipboard : "");
}

void headlessplatform::answerclipboard(bool silent) {
    if (clipwaiting.empty()) return;
    // Taken off the queue before the call, so a take that asks again finds the queue consistent.
    cliptaker take = std::move(clipwaiting.front());
    clipwaiting.pop_front();
    if (silent)
        take(clipanswer::silent, "");
    else
        take(cliphastext ? clipanswer::text : clipanswer::none, cliphastext ? clipboard : "");
}
