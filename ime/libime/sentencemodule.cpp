// The sentence module over libime (ime/sentencemodule.h): its system
// dictionary and zh_CN language model, set up as fcitx5's Pinyin engine sets
// them by default (ü typed as v, initials and partial finals matched, the two
// best sentences), with an empty user history.
#include "ime/sentencemodule.h"

#include <libime/core/languagemodel.h>
#include <libime/core/userlanguagemodel.h>
#include <libime/pinyin/pinyincontext.h>
#include <libime/pinyin/pinyindictionary.h>
#include <libime/pinyin/pinyinime.h>

#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

struct sentencemodel {
    libime::PinyinIME ime;
    libime::PinyinContext context{&ime};
    std::string typed;  // the letters the context holds

    sentencemodel(std::unique_ptr<libime::PinyinDictionary> dict,
                  std::unique_ptr<libime::UserLanguageModel> model)
        : ime(std::move(dict), std::move(model)) {
        ime.setFuzzyFlags(libime::PinyinFuzzyFlags{libime::PinyinFuzzyFlag::VE_UE} |
                          libime::PinyinFuzzyFlag::Inner | libime::PinyinFuzzyFlag::InnerShort |
                          libime::PinyinFuzzyFlag::PartialFinal);
        ime.setNBest(2);
    }

    // The context holding exactly `letters`: letters added to the end are
    // typed on (the lattice is extended, not rebuilt), anything else starts
    // over.
    void settle(const std::string& letters) {
        if (letters.compare(0, typed.size(), typed) == 0 && letters.size() >= typed.size()) {
            if (letters.size() > typed.size()) context.type(letters.substr(typed.size()));
        } else {
            context.clear();
            context.type(letters);
        }
        typed = letters;
    }
};

namespace {

void copyout(const std::string& s, char* out, int bytes) {
    if (!out || bytes <= 0) return;
    size_t n = s.size() < size_t(bytes - 1) ? s.size() : size_t(bytes - 1);
    memcpy(out, s.data(), n);
    out[n] = 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) sentencemodel* quillarc_sentence_open(const char* dict,
                                                                             char* error,
                                                                             int errorbytes) {
    try {
        auto d = std::make_unique<libime::PinyinDictionary>();
        d->load(libime::PinyinDictionary::SystemDict, dict, libime::PinyinDictFormat::Binary);
        auto file =
            libime::DefaultLanguageModelResolver::instance().languageModelFileForLanguage("zh_CN");
        if (!file) throw std::runtime_error("no zh_CN language model");
        auto model = std::make_unique<libime::UserLanguageModel>(file);
        return new sentencemodel(std::move(d), std::move(model));
    } catch (const std::exception& e) {
        copyout(e.what(), error, errorbytes);
    } catch (...) {
        copyout("unknown failure", error, errorbytes);
    }
    return nullptr;
}

__attribute__((visibility("default"))) int quillarc_sentence_candidates(sentencemodel* m,
                                                                        const char* letters,
                                                                        int limit, char* out,
                                                                        int outbytes) {
    if (!m || !letters || !out || outbytes <= 0) return 0;
    out[0] = 0;
    int lines = 0;
    try {
        m->settle(letters);
        std::string all;
        for (const libime::SentenceResult& c : m->context.candidates()) {
            if (lines >= limit) break;
            if (c.sentence().empty()) continue;
            std::string line = std::to_string(c.sentence().back()->to()->index()) + "\t" +
                               m->context.candidateFullPinyin(c) + "\t" + c.toString() + "\n";
            if (all.size() + line.size() >= size_t(outbytes)) break;
            all += line;
            lines++;
        }
        copyout(all, out, outbytes);
    } catch (...) {
        m->typed.clear();
        m->context.clear();
        out[0] = 0;
        return 0;
    }
    return lines;
}

__attribute__((visibility("default"))) void quillarc_sentence_close(sentencemodel* m) {
    delete m;
}
}
