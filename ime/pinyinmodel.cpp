/*
 * Loads the sentence module once, opens its dictionary and turns its text answers into records.
 * Whichever of preload's thread and ready reaches the once_flag first does the load, and the other
 * waits for it in call_once. load alone writes the handle, the functions, the model and the
 * failure text, and they are read after that point. candidates reuses one answer buffer, so calls
 * to it must not overlap.
 */
#include "ime/pinyinmodel.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "ime/sentencemodule.h"

struct pinyinmodel::state {
    std::string module, dict;
    std::once_flag once;
    std::atomic<bool> done{false};
    bool started = false;  // UI thread only
    bool waits = true;     // UI thread only
    // Set by the load.
    void* handle = nullptr;
    sentencemodel* model = nullptr;
    sentencemodule_candidates candidates = nullptr;
    sentencemodule_close close = nullptr;
    std::string failure;
    std::string answer = std::string(size_t(sentenceanswerbytes), '\0');

    void load() {
        handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* e = dlerror();
            failure = std::string("no sentence module: ") + (e ? e : module.c_str());
            return;
        }
        auto open = (sentencemodule_open)dlsym(handle, SENTENCEMODULE_OPEN);
        candidates = (sentencemodule_candidates)dlsym(handle, SENTENCEMODULE_CANDIDATES);
        close = (sentencemodule_close)dlsym(handle, SENTENCEMODULE_CLOSE);
        if (!open || !candidates || !close) {
            failure = "the sentence module lacks its functions: " + module;
            return;
        }
        // Zeroed, so that error is a valid empty string if open writes nothing into it.
        char error[300] = {};
        model = open(dict.c_str(), error, int(sizeof error));
        if (!model) failure = std::string("no sentence model: ") + error;
    }
    // The close function lives in the module, so the model goes before the library is unloaded.
    ~state() {
        if (model && close) close(model);
        if (handle) dlclose(handle);
    }
};

pinyinmodel::pinyinmodel(std::string module, std::string dict) : s(std::make_shared<state>()) {
    s->module = std::move(module);
    s->dict = std::move(dict);
}

pinyinmodel::~pinyinmodel() = default;

std::string pinyinmodel::defaultmodule() {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        // readlink writes no final zero, so the length has to come from n.
        std::string dir(exe, size_t(n));
        dir.erase(dir.find_last_of('/') + 1);
        std::string here = dir + sentencemodulefile;
        if (access(here.c_str(), R_OK) == 0) return here;
    }
    return std::string(QUILLARC_MODULE_DIR) + "/" + sentencemodulefile;
}

void pinyinmodel::preload(const std::function<void(std::function<void()>)>& start, bool wait) {
    if (s->started || s->done) return;
    s->started = true;
    s->waits = wait;
    // The thread's own pointer keeps the state alive if the pinyinmodel is destroyed before the
    // load ends.
    std::shared_ptr<state> keep = s;
    start([keep] {
        std::call_once(keep->once, [&] { keep->load(); });
        keep->done = true;
    });
}

bool pinyinmodel::ready() {
    std::call_once(s->once, [&] { s->load(); });
    s->done = true;
    return s->model != nullptr;
}

bool pinyinmodel::usable() {
    // Only a background load that is not to be waited for gives false at once; every other case
    // goes to ready, which may block.
    if (s->started && !s->waits && !s->done) return false;
    return ready();
}

std::string pinyinmodel::failure() {
    ready();
    return s->failure;
}

bool pinyinmodel::loaded() const {
    return s->done;
}

std::vector<sentencecandidate> pinyinmodel::candidates(const std::string& letters, int32_t limit) {
    std::vector<sentencecandidate> out;
    if (!ready()) return out;
    char* a = s->answer.data();
    int32_t lines = s->candidates(s->model, letters.c_str(), limit, a, sentenceanswerbytes);
    const char* p = a;
    // A line is the bytes covered, a tab, the syllables, a tab, the text and a newline. One that
    // is cut short ends the reading, and the candidates before it are kept.
    for (int32_t i = 0; i < lines && *p; i++) {
        const char* tab1 = strchr(p, '\t');
        const char* tab2 = tab1 ? strchr(tab1 + 1, '\t') : nullptr;
        const char* end = tab2 ? strchr(tab2 + 1, '\n') : nullptr;
        if (!end) break;
        sentencecandidate c;
        c.consumed = int32_t(strtol(p, nullptr, 10));
        c.syllables.assign(tab1 + 1, tab2);
        c.text.assign(tab2 + 1, end);
        out.push_back(std::move(c));
        p = end + 1;
    }
    return out;
}
