// The sentence model of Pinyin phrase compositions: the sentence module
// (ime/sentencemodule.h) and its data, loaded once, on another thread when
// Pinyin is first used or on the first composition that needs it. Nothing is
// loaded before: a program that never composes a Pinyin phrase keeps neither
// the module nor the model in memory.
//
// When the module or its data cannot be loaded the model is not ready and
// says why (`failure`); the phrase builder (ime/phrasebuilder.h) stands in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Where the model's dictionary is: Debian's libime-data.
constexpr const char* sentencedictfile = "/usr/share/libime/sc.dict";
// The module's file name, looked for next to the running program, then in
// the installed library folder.
constexpr const char* sentencemodulefile = "quillarc-sentence.so";
// Candidates the model is asked for; bytes of its answer.
constexpr int32_t sentencemodellimit = 80;
constexpr int32_t sentenceanswerbytes = 1 << 16;

// A candidate of the model: the bytes of the letters it covers, its syllables
// joined by ', its text in UTF-8.
struct sentencecandidate {
    int32_t consumed = 0;
    std::string syllables;
    std::string text;
};

struct pinyinmodel {
    // The module at `module` over the dictionary `dict`.
    pinyinmodel(std::string module, std::string dict);
    ~pinyinmodel();
    pinyinmodel(const pinyinmodel&) = delete;
    pinyinmodel& operator=(const pinyinmodel&) = delete;

    // The module of an installed or built program (see sentencemodulefile).
    static std::string defaultmodule();

    // Starts loading on a thread that `start` runs; only the first call
    // does anything, and only while nothing is loaded. `wait`: usable()
    // waits for the load under way.
    void preload(const std::function<void(std::function<void()>)>& start, bool wait);
    // Loads, or waits for the load under way; true when the model is usable.
    bool ready();
    // Why the model is not ready (after ready()).
    std::string failure();
    // True once a load has ended, well or not (never waits).
    bool loaded() const;
    // Whether the model can be used now: false while a load preload
    // started without `wait` is under way, else ready() (which waits for
    // the load, or loads here when nothing was preloaded).
    bool usable();

    // The model's candidates for the letters, best first; none when not
    // ready.
    std::vector<sentencecandidate> candidates(const std::string& letters,
                                              int32_t limit = sentencemodellimit);

  private:
    struct state;
    std::shared_ptr<state> s;
};
