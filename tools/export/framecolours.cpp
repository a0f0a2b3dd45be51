/*
 * Recolours frames drawn in black on white to a chosen ink and background by table lookup. The
 * constructor of recolouring works out one output pixel for each of the 256 lightness values, and
 * apply reduces a pixel to its lightness and fetches that entry. recolouredanim wraps another
 * writer: add recolours into its own buffer, passes that on and copies back the inner writer's
 * error. readcolour stands apart and parses the text form of a colour.
 */
#include "tools/export/framecolours.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

struct namedcolour {
    const char* name;
    uint32_t rgb;
};
// The basic colours of HTML and CSS, and orange.
constexpr namedcolour names[] = {
    {"black", 0x000000},   {"white", 0xFFFFFF},   {"grey", 0x808080},   {"gray", 0x808080},
    {"silver", 0xC0C0C0},  {"red", 0xFF0000},     {"maroon", 0x800000}, {"green", 0x008000},
    {"lime", 0x00FF00},    {"olive", 0x808000},   {"blue", 0x0000FF},   {"navy", 0x000080},
    {"yellow", 0xFFFF00},  {"cyan", 0x00FFFF},    {"aqua", 0x00FFFF},   {"teal", 0x008080},
    {"magenta", 0xFF00FF}, {"fuchsia", 0xFF00FF}, {"purple", 0x800080}, {"orange", 0xFFA500},
};

constexpr uint32_t opaque = 0xFF000000u;

// Lightness 0 (black) .. 255 (white), 8 fractional bits of Rec. 601 weights.
inline uint32_t lightness(uint32_t p) {
    // The weights sum to 256, so white gives (255 * 256 + 128) >> 8 = 255 and the result is always
    // a valid index into bylightness. Alpha is masked away.
    return ((p >> 16 & 0xFF) * 77 + (p >> 8 & 0xFF) * 150 + (p & 0xFF) * 29 + 128) >> 8;
}

// a over b by cover 0 .. 255, one channel at a time.
uint32_t blend(uint32_t a, uint32_t b, uint32_t cover) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        uint32_t ca = a >> shift & 0xFF, cb = b >> shift & 0xFF;
        // Adding 127 rounds to the nearest, and the ends are exact: cover 255 gives a, cover 0
        // gives b. Red over white at cover 127 has green (0 + 255 * 128 + 127) / 255 = 128, so
        // 0xFF8080.
        out |= ((ca * cover + cb * (255 - cover) + 127) / 255) << shift;
    }
    return out;
}

class recolouredanim : public animwriter {
  public:
    recolouredanim(std::unique_ptr<animwriter> w, const filmcolours& c, size_t n)
        : inner(std::move(w)), transform(c), frame(n) {}
    bool add(const uint32_t* pixels, int32_t ms) override {
        transform.apply(pixels, frame.data(), frame.size());
        bool ok = inner->add(frame.data(), ms);
        problem = inner->error();
        return ok;
    }
    bool finish() override {
        bool ok = inner->finish();
        problem = inner->error();
        return ok;
    }
    void discard() override { inner->discard(); }
    std::vector<std::string> written() const override { return inner->written(); }

  private:
    std::unique_ptr<animwriter> inner;
    recolouring transform;
    // Reused for each frame, so the pixels handed to inner last only until the next add.
    std::vector<uint32_t> frame;
};

}  // namespace

bool readcolour(const std::string& s, uint32_t& rgb) {
    // The digits are checked before stoul, which would accept a sign or spaces and throws when it
    // finds no number.
    if (s.size() == 7 && s[0] == '#' &&
        std::all_of(s.begin() + 1, s.end(), [](unsigned char c) { return isxdigit(c); })) {
        rgb = uint32_t(std::stoul(s.substr(1), nullptr, 16));
        return true;
    }
    std::string lower = s;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(tolower(c)); });
    for (const namedcolour& n : names)
        if (lower == n.name) {
            rgb = n.rgb;
            return true;
        }
    return false;
}

recolouring::recolouring(const filmcolours& c) {
    for (uint32_t light = 0; light < 256; light++) {
        uint32_t cover = 255 - light;
        // Against transparency even the clear pixels have the ink's colour,
        // so that a codec that averages colours does not pale the edges.
        bylightness[light] =
            c.transparent ? cover << 24 | c.ink : opaque | blend(c.ink, c.background, cover);
    }
}

void recolouring::apply(const uint32_t* in, uint32_t* out, size_t n) const {
    for (size_t i = 0; i < n; i++) out[i] = bylightness[lightness(in[i])];
}

std::unique_ptr<animwriter> recolouredwriter(std::unique_ptr<animwriter> inner,
                                             const filmcolours& c, int32_t width, int32_t height) {
    return std::make_unique<recolouredanim>(std::move(inner), c, size_t(width) * size_t(height));
}
