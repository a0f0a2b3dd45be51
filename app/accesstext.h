// The editor's text as the accessibility interface offers it: a sequence of
// characters, each the editor's own character (one byte below 0x80, a lead
// byte and the byte after it, or a CR LF pair, which is one line break "\n"),
// in UTF-8, counted in characters. A pair that is no GBK character reads as
// U+FFFD, so the count always matches the editor's characters.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct accesstext {
    std::string gbk;   // the editor's bytes the text was read from
    std::string utf8;  // the whole text
    // starts[i]: the editor position where character i begins; utf8at[i]:
    // where it begins in utf8. Both end with the closing entry (the length).
    std::vector<int32_t> starts{0};
    std::vector<int32_t> utf8at{0};

    int32_t count() const { return int32_t(starts.size()) - 1; }
    // The character holding editor position p (count() for the end and
    // beyond, 0 below 0).
    int32_t characterat(int32_t p) const;
    // The editor position where character c begins (c clamped to
    // 0 .. count()).
    int32_t position(int32_t c) const;
    // Characters [start, end) in UTF-8; end -1 (or past the end) is the end.
    std::string slice(int32_t start, int32_t end) const;
    // Whether character c is a line break.
    bool linebreak(int32_t c) const;
};

// Reads texts, remembering each two-byte character's UTF-8 once.
class accessreader {
  public:
    accesstext read(const char* text, int32_t length);

  private:
    std::unordered_map<uint16_t, std::string> pairs;
    const std::string& pair(uint8_t lead, uint8_t trail);
};

// How one text became another: `removed` characters at `at` replaced by
// `inserted` characters (both 0 when the texts are the same).
struct textchange {
    int32_t at = 0;
    int32_t removed = 0;
    int32_t inserted = 0;
    bool operator==(const textchange&) const = default;
};
textchange difference(const accesstext& before, const accesstext& after);

// The characters [start, end) of the word or line around character c, as
// the accessibility interface's boundaries read them: a word is a run of
// letters and digits (each CJK character is a word of its own), a line
// runs to and with its line break.
void wordaround(const accesstext& t, int32_t c, int32_t& start, int32_t& end);
void linearound(const accesstext& t, int32_t c, int32_t& start, int32_t& end);
