#include "app/exportchoices.h"

#include <charconv>

const char* const exportextensions[5] = {".gif", ".mp4", ".webm", ".webp", ".png"};

namespace {

void readchoice(const std::map<std::string, std::string>& keys, const char* key, int32_t count,
                int32_t& v) {
    auto k = keys.find(key);
    if (k == keys.end()) return;
    int32_t r = 0;
    const char* end = k->second.data() + k->second.size();
    auto [p, e] = std::from_chars(k->second.data(), end, r);
    if (e == std::errc() && p == end && r >= 0 && r < count) v = r;
}

void readflag(const std::map<std::string, std::string>& keys, const char* key, bool& v) {
    auto k = keys.find(key);
    if (k == keys.end()) return;
    if (k->second == "true" || k->second == "false") v = k->second == "true";
}

}  // namespace

std::map<std::string, std::string> exportchoicekeys(const exportchoices& c) {
    return {{"folder", c.folder},
            {"kind", c.kind},
            {"size", std::to_string(c.size)},
            {"part", std::to_string(c.part)},
            {"background", std::to_string(c.background)},
            {"speed", std::to_string(c.speed)},
            {"fit", c.fit ? "true" : "false"},
            {"loop", c.loop ? "true" : "false"}};
}

void readexportchoices(const std::map<std::string, std::string>& keys, exportchoices& c) {
    if (auto k = keys.find("folder"); k != keys.end() && (k->second.empty() || k->second[0] == '/'))
        c.folder = k->second;
    if (auto k = keys.find("kind"); k != keys.end())
        for (const char* e : exportextensions)
            if (k->second == e) c.kind = e;
    readchoice(keys, "size", exportsizechoices, c.size);
    readchoice(keys, "part", exportpartchoices, c.part);
    readchoice(keys, "background", exportbackgroundchoices, c.background);
    readchoice(keys, "speed", exportspeedchoices, c.speed);
    readflag(keys, "fit", c.fit);
    readflag(keys, "loop", c.loop);
}
